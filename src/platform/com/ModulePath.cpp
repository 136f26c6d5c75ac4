#include "ModulePath.h"

#include "WideString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

HMODULE moduleFromAddress(const void *address)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fbase)
        return nullptr;
    return info.dli_fbase;
}

std::string modulePath(HMODULE module)
{
    if (!module) {
        std::string buf(PATH_MAX, '\0');
        const ssize_t n = readlink("/proc/self/exe", &buf[0], buf.size());
        if (n <= 0 || size_t(n) >= buf.size())
            return std::string();
        buf.resize(size_t(n));
        return buf;
    }
    Dl_info info;
    // The base address lies in the module's first mapping, so dladdr names that module.
    if (!dladdr(module, &info) || !info.dli_fname || info.dli_fbase != module)
        return std::string();
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return std::string();
    return resolved;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    const std::u16string path = utf8ToWide(modulePath(module));
    if (path.empty() || !buffer || path.size() + 1 > size)
        return 0;
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    return DWORD(path.size());
}
