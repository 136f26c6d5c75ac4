#include "Registry.h"

#include "RegistryHive.h"
#include "WideString.h"

#include <cstring>
#include <mutex>

struct HKEY__
{
    RegistryHive::Which hive;
    std::string path;
    bool classesView; // opened through HKEY_CLASSES_ROOT: the merged view below it
};

namespace {

struct Target
{
    RegistryHive::Which hive = RegistryHive::Machine;
    std::string path;
    bool classesView = false; // HKEY_CLASSES_ROOT without override: resolved per subkey
};

std::mutex g_overrideMutex;
bool g_classesOverridden = false;
HKEY__ g_classesOverride;

const char *const kClasses = "Software\\Classes";

bool isPredefined(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

std::string join(const std::string &base, LPCWSTR sub)
{
    std::string rest = wideToUtf8(sub);
    std::string clean;
    // Empty path parts ("a\\b", a trailing separator) are dropped.
    size_t pos = 0;
    while (pos <= rest.size()) {
        const size_t next = rest.find('\\', pos);
        const std::string part = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!part.empty())
            clean += (clean.empty() ? "" : "\\") + part;
        if (next == std::string::npos)
            break;
        pos = next + 1;
    }
    if (base.empty())
        return clean;
    return clean.empty() ? base : base + "\\" + clean;
}

bool resolve(HKEY key, Target *t)
{
    if (!key)
        return false;
    if (key == HKEY_LOCAL_MACHINE) {
        t->hive = RegistryHive::Machine;
        t->path.clear();
    } else if (key == HKEY_CURRENT_USER) {
        t->hive = RegistryHive::User;
        t->path.clear();
    } else if (key == HKEY_CLASSES_ROOT) {
        std::lock_guard<std::mutex> guard(g_overrideMutex);
        if (g_classesOverridden) {
            t->hive = g_classesOverride.hive;
            t->path = g_classesOverride.path;
        } else {
            t->classesView = true;
            t->path = kClasses;
        }
    } else {
        t->hive = key->hive;
        t->path = key->path;
        t->classesView = key->classesView;
    }
    return true;
}

bool keyExists(RegistryHive::Which which, const std::string &path, LONG *rc)
{
    RegistryHive::Keys keys;
    *rc = RegistryHive(which).read(&keys);
    return *rc == ERROR_SUCCESS && RegistryHive::exists(keys, path);
}

// Picks the hive of a path below HKEY_CLASSES_ROOT: the user's when the key exists there.
LONG place(const Target &t, const std::string &fullPath, RegistryHive::Which *which)
{
    if (!t.classesView) {
        *which = t.hive;
        return ERROR_SUCCESS;
    }
    LONG rc;
    if (keyExists(RegistryHive::User, fullPath, &rc)) {
        *which = RegistryHive::User;
        return ERROR_SUCCESS;
    }
    *which = RegistryHive::Machine;
    return rc == ERROR_BADDB ? rc : ERROR_SUCCESS;
}

RegistryHive::Value *findValue(RegistryHive::Key &key, const std::string &name)
{
    const std::string low = RegistryHive::lower(name);
    for (RegistryHive::Value &v : key.values) {
        if (RegistryHive::lower(v.name) == low)
            return &v;
    }
    return nullptr;
}

// The hive and path an open handle (or predefined key) stands for, the classes view resolved.
LONG locate(HKEY key, RegistryHive::Which *which, std::string *path)
{
    Target t;
    if (!resolve(key, &t))
        return ERROR_INVALID_HANDLE;
    *path = t.path;
    return place(t, t.path, which);
}

} // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, HKEY *result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t;
    if (!resolve(key, &t))
        return ERROR_INVALID_HANDLE;
    const std::string path = join(t.path, subKey);
    RegistryHive::Which which;
    LONG rc = place(t, path, &which);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!keyExists(which, path, &rc))
        return rc == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : rc;
    *result = new HKEY__{which, path, t.classesView};
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void *, HKEY *result, DWORD *disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t;
    if (!resolve(key, &t))
        return ERROR_INVALID_HANDLE;
    const std::string path = join(t.path, subKey);
    if (path.empty())
        return ERROR_INVALID_PARAMETER;
    RegistryHive::Which which;
    LONG rc = place(t, path, &which);
    if (rc != ERROR_SUCCESS)
        return rc;
    bool created = false;
    rc = RegistryHive(which).update([&](RegistryHive::Keys &keys, bool &changed) {
        created = !RegistryHive::exists(keys, path);
        changed = RegistryHive::create(keys, path);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = new HKEY__{which, path, t.classesView};
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!isPredefined(key))
        delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    if (size && !data)
        return ERROR_INVALID_PARAMETER;
    RegistryHive::Which which;
    std::string path;
    LONG rc = locate(key, &which, &path);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::string name = wideToUtf8(valueName);
    return RegistryHive(which).update([&](RegistryHive::Keys &keys, bool &changed) {
        if (path.empty())
            return ERROR_ACCESS_DENIED; // no values on a hive's root
        auto it = keys.find(RegistryHive::lower(path));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        RegistryHive::Value *v = findValue(it->second, name);
        if (!v) {
            it->second.values.push_back(RegistryHive::Value{name, 0, {}});
            v = &it->second.values.back();
        }
        v->type = type;
        v->data.assign(data, data + size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD *, DWORD *type, BYTE *data, DWORD *size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    RegistryHive::Which which;
    std::string path;
    LONG rc = locate(key, &which, &path);
    if (rc != ERROR_SUCCESS)
        return rc;
    RegistryHive::Keys keys;
    rc = RegistryHive(which).read(&keys);
    if (rc != ERROR_SUCCESS)
        return rc;
    auto it = keys.find(RegistryHive::lower(path));
    if (it == keys.end())
        return path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    const RegistryHive::Value *v = findValue(it->second, wideToUtf8(valueName));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    const DWORD needed = DWORD(v->data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(data, v->data.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    RegistryHive::Which which;
    std::string path;
    LONG rc = locate(key, &which, &path);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::string low = RegistryHive::lower(wideToUtf8(valueName));
    return RegistryHive(which).update([&](RegistryHive::Keys &keys, bool &changed) {
        auto it = keys.find(RegistryHive::lower(path));
        if (it == keys.end())
            return ERROR_FILE_NOT_FOUND;
        auto &values = it->second.values;
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (RegistryHive::lower(v->name) == low) {
                values.erase(v);
                changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

static LONG deleteKey(HKEY key, LPCWSTR subKey, bool tree)
{
    Target t;
    if (!resolve(key, &t))
        return ERROR_INVALID_HANDLE;
    const std::string path = join(t.path, subKey);
    RegistryHive::Which which;
    LONG rc = place(t, path, &which);
    if (rc != ERROR_SUCCESS)
        return rc;
    return RegistryHive(which).update([&](RegistryHive::Keys &keys, bool &changed) {
        if (path.empty() || !RegistryHive::exists(keys, path))
            return path.empty() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        if (tree && !subKey) {
            // Empties the key: its values and every subkey go, the key stays.
            for (const std::string &child : RegistryHive::subkeys(keys, path))
                RegistryHive::removeTree(keys, path + "\\" + child);
            keys[RegistryHive::lower(path)].values.clear();
        } else if (!tree && !RegistryHive::subkeys(keys, path).empty()) {
            return ERROR_ACCESS_DENIED;
        } else {
            RegistryHive::removeTree(keys, path);
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return deleteKey(key, subKey, false);
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    return deleteKey(key, subKey, true);
}

// The classes view lists the user's subkeys and the machine's ones that the user lacks.
static LONG listSubkeys(HKEY key, std::vector<std::string> *names, DWORD *values)
{
    Target t;
    if (!resolve(key, &t))
        return ERROR_INVALID_HANDLE;
    std::vector<RegistryHive::Which> hives;
    if (t.classesView)
        hives = {RegistryHive::User, RegistryHive::Machine};
    else
        hives = {t.hive};
    bool found = false;
    if (values)
        *values = 0;
    for (RegistryHive::Which which : hives) {
        RegistryHive::Keys keys;
        const LONG rc = RegistryHive(which).read(&keys);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (!RegistryHive::exists(keys, t.path))
            continue;
        if (values && !found && !t.path.empty())
            *values = DWORD(keys[RegistryHive::lower(t.path)].values.size());
        found = true;
        for (const std::string &name : RegistryHive::subkeys(keys, t.path)) {
            bool seen = false;
            for (const std::string &n : *names)
                seen = seen || RegistryHive::lower(n) == RegistryHive::lower(name);
            if (!seen)
                names->push_back(name);
        }
    }
    return found ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD *nameLength, DWORD *, LPWSTR, DWORD *, void *)
{
    if (!name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> names;
    const LONG rc = listSubkeys(key, &names, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    const std::u16string wide = utf8ToWide(names[index]);
    if (wide.size() + 1 > *nameLength)
        return ERROR_MORE_DATA;
    std::memcpy(name, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    *nameLength = DWORD(wide.size());
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR, DWORD *, DWORD *, DWORD *subKeys, DWORD *, DWORD *, DWORD *values, DWORD *,
                      DWORD *, DWORD *, void *)
{
    std::vector<std::string> names;
    DWORD count = 0;
    const LONG rc = listSubkeys(key, &names, &count);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (subKeys)
        *subKeys = DWORD(names.size());
    if (values)
        *values = count;
    return ERROR_SUCCESS;
}

LONG RegOverridePredefKey(HKEY key, HKEY newKey)
{
    if (key != HKEY_CLASSES_ROOT)
        return ERROR_INVALID_HANDLE;
    Target t;
    if (newKey && (!resolve(newKey, &t) || t.classesView))
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(g_overrideMutex);
    g_classesOverridden = newKey != nullptr;
    if (newKey) {
        g_classesOverride.hive = t.hive;
        g_classesOverride.path = t.path;
        g_classesOverride.classesView = false;
    }
    return ERROR_SUCCESS;
}
