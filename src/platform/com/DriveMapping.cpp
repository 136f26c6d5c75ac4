#include "DriveMapping.h"

#include "WideString.h"

#include <cstdlib>

std::string mapDrivePath(LPCWSTR windowsPath)
{
    std::string path = wideToUtf8(windowsPath);
    if (path.size() < 3 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':' || (path[2] != '\\' && path[2] != '/'))
        return std::string();
    const char *env = std::getenv("BRASKO_DRIVE_C");
    std::string root = (env && *env) ? env : "/";
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string rest = path.substr(3);
    for (char &c : rest) {
        if (c == '\\')
            c = '/';
    }
    if (root == "/")
        return "/" + rest;
    return rest.empty() ? root : root + "/" + rest;
}
