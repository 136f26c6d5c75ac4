#include "RpcProxyRegistration.h"

#include "ModulePath.h"
#include "Registry.h"
#include "WideString.h"

#include <string>

namespace {

std::u16string guidText(REFGUID g)
{
    OLECHAR buf[40];
    StringFromGUID2(g, buf, 40);
    return buf;
}

LONG setString(HKEY root, const std::u16string &path, LPCWSTR name, const std::u16string &value)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                        DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return rc;
}

} // namespace

HRESULT NdrDllRegisterProxy(HMODULE module, const ProxyFileInfo *const *proxies, const CLSID *clsid)
{
    if (!proxies || !clsid)
        return E_INVALIDARG;
    const std::u16string path = utf8ToWide(modulePath(module));
    if (path.empty())
        return E_UNEXPECTED;
    HKEY root = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root,
                              nullptr);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    const std::u16string proxyClass = guidText(*clsid);
    for (const ProxyFileInfo *const *p = proxies; rc == ERROR_SUCCESS && *p; ++p) {
        const std::u16string key = u"Interface\\" + guidText(*(*p)->iid);
        rc = setString(root, key, nullptr, (*p)->name);
        if (rc == ERROR_SUCCESS)
            rc = setString(root, key + u"\\NumMethods", nullptr, utf8ToWide(std::to_string((*p)->numMethods)));
        if (rc == ERROR_SUCCESS)
            rc = setString(root, key + u"\\ProxyStubClsid32", nullptr, proxyClass);
    }
    const std::u16string classKey = u"CLSID\\" + proxyClass;
    if (rc == ERROR_SUCCESS)
        rc = setString(root, classKey, nullptr, u"PSFactoryBuffer");
    if (rc == ERROR_SUCCESS)
        rc = setString(root, classKey + u"\\InprocServer32", nullptr, path);
    if (rc == ERROR_SUCCESS)
        rc = setString(root, classKey + u"\\InprocServer32", u"ThreadingModel", u"Both");
    RegCloseKey(root);
    return HRESULT_FROM_WIN32(rc);
}

HRESULT NdrDllUnregisterProxy(HMODULE, const ProxyFileInfo *const *proxies, const CLSID *clsid)
{
    if (!proxies || !clsid)
        return E_INVALIDARG;
    HKEY root = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes", 0, KEY_ALL_ACCESS, &root);
    if (rc == ERROR_FILE_NOT_FOUND)
        return S_OK;
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    for (const ProxyFileInfo *const *p = proxies; *p; ++p) {
        const LONG r = RegDeleteTreeW(root, (u"Interface\\" + guidText(*(*p)->iid)).c_str());
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND)
            rc = r;
    }
    const LONG r = RegDeleteTreeW(root, (u"CLSID\\" + guidText(*clsid)).c_str());
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND)
        rc = r;
    RegCloseKey(root);
    return HRESULT_FROM_WIN32(rc);
}

HRESULT NdrDllGetClassObject(REFCLSID, REFIID, void **ppv, const ProxyFileInfo *const *, const CLSID *)
{
    if (ppv)
        *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT NdrDllCanUnloadNow()
{
    return S_OK;
}
