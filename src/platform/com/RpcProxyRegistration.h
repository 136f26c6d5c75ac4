#pragma once

// The marshalling proxy/stub's entry points. There is no RPC runtime here: no proxy object is
// ever handed out, but registration writes and removes what the runtime writes, machine-wide
// (HKLM\Software\Classes) whatever the per-user switch says.
#include "ComInterfaces.h"

struct ProxyFileInfo
{
    const IID *iid;
    const char16_t *name;
    ULONG numMethods;
};

HRESULT NdrDllRegisterProxy(HMODULE module, const ProxyFileInfo *const *proxies, const CLSID *clsid);
HRESULT NdrDllUnregisterProxy(HMODULE module, const ProxyFileInfo *const *proxies, const CLSID *clsid);
// CLASS_E_CLASSNOTAVAILABLE: no proxy/stub factory exists in this layer.
HRESULT NdrDllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv, const ProxyFileInfo *const *proxies,
                             const CLSID *clsid);
// S_OK: the proxy/stub holds no objects.
HRESULT NdrDllCanUnloadNow();
