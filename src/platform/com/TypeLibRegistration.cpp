#include "TypeLibRegistration.h"

#include "ComInterfaces.h"
#include "Registry.h"
#include "WideString.h"

#include <cstdio>
#include <string>

namespace {

std::u16string guidText(REFGUID g)
{
    OLECHAR buf[40];
    StringFromGUID2(g, buf, 40);
    return buf;
}

std::u16string versionText(WORD major, WORD minor)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x.%x", major, minor);
    return utf8ToWide(buf);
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

std::u16string readString(HKEY root, const std::u16string &path, LPCWSTR name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::u16string();
    char16_t buf[260] = {};
    DWORD size = sizeof buf - sizeof(char16_t);
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    RegCloseKey(key);
    return (rc == ERROR_SUCCESS && type == REG_SZ) ? std::u16string(buf) : std::u16string();
}

HRESULT registerIn(HKEY root, const TypeLibDescription &lib, LPCOLESTR fullPath, LPCOLESTR helpDir)
{
    if (!fullPath)
        return E_INVALIDARG;
    const std::u16string libid = guidText(lib.libid);
    const std::u16string version = versionText(lib.major, lib.minor);
    const std::u16string base = u"TypeLib\\" + libid + u"\\" + version;
    LONG rc = setString(root, base, nullptr, lib.helpString ? lib.helpString : u"");
    if (rc == ERROR_SUCCESS)
        rc = setString(root, base + u"\\FLAGS", nullptr, u"0");
    if (rc == ERROR_SUCCESS && helpDir)
        rc = setString(root, base + u"\\HELPDIR", nullptr, helpDir);
    if (rc == ERROR_SUCCESS)
        rc = setString(root, base + u"\\0\\win64", nullptr, fullPath);
    for (size_t i = 0; rc == ERROR_SUCCESS && i < lib.interfaces.size(); ++i) {
        const TypeLibInterface &item = lib.interfaces[i];
        const std::u16string key = u"Interface\\" + guidText(*item.iid);
        const std::u16string proxy = guidText(item.dispinterface ? CLSID_PSDispatch : CLSID_PSOAInterface);
        rc = setString(root, key, nullptr, item.name);
        if (rc == ERROR_SUCCESS)
            rc = setString(root, key + u"\\ProxyStubClsid", nullptr, proxy);
        if (rc == ERROR_SUCCESS)
            rc = setString(root, key + u"\\ProxyStubClsid32", nullptr, proxy);
        if (rc == ERROR_SUCCESS)
            rc = setString(root, key + u"\\TypeLib", nullptr, libid);
        if (rc == ERROR_SUCCESS)
            rc = setString(root, key + u"\\TypeLib", u"Version", version);
    }
    return rc == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT unregisterIn(HKEY root, REFGUID libidGuid, WORD major, WORD minor)
{
    const std::u16string libid = guidText(libidGuid);
    const std::u16string version = versionText(major, minor);
    HKEY interfaces = nullptr;
    if (RegOpenKeyExW(root, u"Interface", 0, KEY_READ, &interfaces) == ERROR_SUCCESS) {
        std::vector<std::u16string> owned;
        for (DWORD i = 0;; ++i) {
            char16_t name[260];
            DWORD length = 260;
            if (RegEnumKeyExW(interfaces, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::u16string typeLib = u"Interface\\" + std::u16string(name) + u"\\TypeLib";
            if (lstrcmpiW(readString(root, typeLib, nullptr).c_str(), libid.c_str()) == 0 &&
                readString(root, typeLib, u"Version") == version)
                owned.push_back(name);
        }
        RegCloseKey(interfaces);
        for (const std::u16string &name : owned) {
            const LONG rc = RegDeleteTreeW(root, (u"Interface\\" + name).c_str());
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                return TYPE_E_REGISTRYACCESS;
        }
    }
    const std::u16string libKey = u"TypeLib\\" + libid;
    LONG rc = RegDeleteTreeW(root, (libKey + u"\\" + version).c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        return TYPE_E_REGISTRYACCESS;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, libKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD subKeys = 1;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(key);
        if (subKeys == 0 && RegDeleteKeyW(root, libKey.c_str()) != ERROR_SUCCESS)
            return TYPE_E_REGISTRYACCESS;
    }
    return S_OK;
}

template<class F>
HRESULT withClasses(HKEY hive, F f)
{
    HKEY classes = nullptr;
    if (RegCreateKeyExW(hive, u"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes, nullptr) !=
        ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    const HRESULT hr = f(classes);
    RegCloseKey(classes);
    return hr;
}

} // namespace

HRESULT RegisterTypeLib(const TypeLibDescription &lib, LPCOLESTR fullPath, LPCOLESTR helpDir)
{
    return withClasses(HKEY_LOCAL_MACHINE, [&](HKEY root) { return registerIn(root, lib, fullPath, helpDir); });
}

HRESULT RegisterTypeLibForUser(const TypeLibDescription &lib, LPCOLESTR fullPath, LPCOLESTR helpDir)
{
    return withClasses(HKEY_CURRENT_USER, [&](HKEY root) { return registerIn(root, lib, fullPath, helpDir); });
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID, SYSKIND)
{
    return withClasses(HKEY_LOCAL_MACHINE, [&](HKEY root) { return unregisterIn(root, libid, major, minor); });
}

HRESULT UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID, SYSKIND)
{
    return withClasses(HKEY_CURRENT_USER, [&](HKEY root) { return unregisterIn(root, libid, major, minor); });
}
