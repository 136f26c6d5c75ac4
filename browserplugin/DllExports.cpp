// The library's exports; the version script (Quenvaro.map) keeps every other symbol local.
#include "QuenvaroModule.h"

static CQuenvaroModule g_module;

#define QUENVARO_EXPORT extern "C" __attribute__((visibility("default")))

QUENVARO_EXPORT HRESULT DllCanUnloadNow()
{
    return g_module.initialized() ? g_module.DllCanUnloadNow() : E_UNEXPECTED;
}

QUENVARO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void **ppv)
{
    return g_module.initialized() ? g_module.DllGetClassObject(clsid, riid, ppv) : E_UNEXPECTED;
}

QUENVARO_EXPORT HRESULT DllRegisterServer()
{
    return g_module.initialized() ? g_module.DllRegisterServer() : E_UNEXPECTED;
}

QUENVARO_EXPORT HRESULT DllUnregisterServer()
{
    return g_module.initialized() ? g_module.DllUnregisterServer() : E_UNEXPECTED;
}

QUENVARO_EXPORT HRESULT DllInstall(BOOL install, LPCWSTR commandLine)
{
    return g_module.initialized() ? g_module.DllInstall(install, commandLine) : E_UNEXPECTED;
}
