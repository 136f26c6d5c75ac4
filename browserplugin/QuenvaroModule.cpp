#include "QuenvaroModule.h"

#include "ComObject.h"
#include "ModulePath.h"
#include "QuenvaroIds.h"
#include "QuenvaroScripts.h"
#include "RegistryScript.h"
#include "RpcProxyRegistration.h"
#include "ThreadLocale.h"
#include "WQuenvaro.h"
#include "WideString.h"

namespace {

const ProxyFileInfo kIWQuenvaroProxy = {&IID_IWQuenvaro, u"IWQuenvaro", 9};
const ProxyFileInfo *const kProxyFileList[] = {&kIWQuenvaroProxy, nullptr};

// Where the library was loaded from; the module handle DllMain would receive.
HMODULE thisModule()
{
    return moduleFromAddress(reinterpret_cast<const void *>(&thisModule));
}

std::u16string folderOf(const std::u16string &path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

} // namespace

CQuenvaroModule::CQuenvaroModule()
{
    setModuleHandle(thisModule());
}

CQuenvaroModule::~CQuenvaroModule()
{
    Term();
    if (m_factory)
        m_factory->Release();
}

const TypeLibDescription &CQuenvaroModule::typeLib()
{
    static const TypeLibDescription lib = {
        LIBID_QuenvaroLib,
        1,
        0,
        u"QuenvaroClient 1.0 Type Library",
        {{&DIID__IWQuenvaroEvents, u"_IWQuenvaroEvents", true}, {&IID_IWQuenvaro, u"IWQuenvaro", false}}};
    return lib;
}

HRESULT CQuenvaroModule::AddCommonRGSReplacements(RegistryScript *registrar)
{
    return registrar->AddReplacement(u"APPID", QUENVARO_APPID);
}

HRESULT CQuenvaroModule::DllCanUnloadNow()
{
    const HRESULT hr = NdrDllCanUnloadNow();
    if (hr != S_OK)
        return hr;
    return GetLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT CQuenvaroModule::DllGetClassObject(REFCLSID clsid, REFIID riid, void **ppv)
{
    if (NdrDllGetClassObject(clsid, riid, ppv, kProxyFileList, &CLSID_QuenvaroPSFactory) == S_OK)
        return S_OK;
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_WQuenvaro)
        return CLASS_E_CLASSNOTAVAILABLE;
    ClassFactory *factory = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_criticalSection);
        if (!m_factory) {
            m_factory = new (std::nothrow) ClassFactory(&ComCreator<CWQuenvaro>::CreateInstance);
            if (!m_factory)
                return E_OUTOFMEMORY;
            m_factory->AddRef(); // the cache's reference
        }
        factory = m_factory;
    }
    return factory->QueryInterface(riid, ppv);
}

HRESULT CQuenvaroModule::registerServer()
{
    const LCID previous = GetThreadLocale();
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    HRESULT hr = UpdateRegistryFromScript(quenvaroRegistryScript(IDR_QUENVARO), true);
    if (SUCCEEDED(hr))
        hr = CWQuenvaro::UpdateRegistry(true);
    if (SUCCEEDED(hr)) {
        const std::u16string path = modulePath();
        const std::u16string folder = folderOf(path);
        hr = perUserRegistration() ? RegisterTypeLibForUser(typeLib(), path.c_str(), folder.c_str())
                                   : RegisterTypeLib(typeLib(), path.c_str(), folder.c_str());
    }
    SetThreadLocale(previous);
    return hr;
}

HRESULT CQuenvaroModule::unregisterServer()
{
    const LCID previous = GetThreadLocale();
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    HRESULT hr = CWQuenvaro::UpdateRegistry(false);
    if (SUCCEEDED(hr)) {
        const TypeLibDescription &lib = typeLib();
        hr = perUserRegistration()
                 ? UnRegisterTypeLibForUser(lib.libid, lib.major, lib.minor, LOCALE_SYSTEM_DEFAULT, SYS_WIN64)
                 : UnRegisterTypeLib(lib.libid, lib.major, lib.minor, LOCALE_SYSTEM_DEFAULT, SYS_WIN64);
    }
    if (SUCCEEDED(hr))
        hr = UpdateRegistryFromScript(quenvaroRegistryScript(IDR_QUENVARO), false);
    SetThreadLocale(previous);
    return hr;
}

HRESULT CQuenvaroModule::DllRegisterServer()
{
    const HRESULT hr = registerServer();
    if (FAILED(hr))
        return hr;
    return NdrDllRegisterProxy(moduleHandle(), kProxyFileList, &CLSID_QuenvaroPSFactory);
}

HRESULT CQuenvaroModule::DllUnregisterServer()
{
    const HRESULT hr = unregisterServer();
    if (FAILED(hr))
        return hr;
    return NdrDllUnregisterProxy(moduleHandle(), kProxyFileList, &CLSID_QuenvaroPSFactory);
}

HRESULT CQuenvaroModule::DllInstall(BOOL install, LPCWSTR commandLine)
{
    if (commandLine && lstrcmpiW(commandLine, u"user") == 0)
        setPerUserRegistration(true);
    if (!install)
        return DllUnregisterServer();
    const HRESULT hr = DllRegisterServer();
    if (FAILED(hr))
        DllUnregisterServer();
    return hr;
}
