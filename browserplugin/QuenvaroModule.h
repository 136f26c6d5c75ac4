#pragma once

#include "ClassFactory.h"
#include "ComModule.h"
#include "TypeLibRegistration.h"

// The library's module object: the object map (one class, WQuenvaro, with a cached standard class
// factory), registration of the scripts and the type library, and the exports' behaviour.
class CQuenvaroModule : public ComModule
{
public:
    CQuenvaroModule();
    ~CQuenvaroModule() override;

    HRESULT AddCommonRGSReplacements(RegistryScript *registrar) override;

    HRESULT DllCanUnloadNow();
    HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void **ppv);
    HRESULT DllRegisterServer();
    HRESULT DllUnregisterServer();
    HRESULT DllInstall(BOOL install, LPCWSTR commandLine);

    static const TypeLibDescription &typeLib();

private:
    HRESULT registerServer();
    HRESULT unregisterServer();

    ClassFactory *m_factory = nullptr;
};
