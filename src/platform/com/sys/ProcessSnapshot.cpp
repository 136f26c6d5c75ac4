#include "ProcessSnapshot.h"

#include "RegularFile.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {

std::string readFirstLine(const std::string &path)
{
    // The kernel's files of a process are short.
    std::string text;
    RegularFile::read(path.c_str(), RegularFile::RefuseLinks, 1 << 16, &text);
    return text.substr(0, text.find('\n'));
}

std::string procFolder()
{
    const char *env = std::getenv("BRASKO_PROC_DIR");
    return env && *env ? env : "/proc";
}

} // namespace

std::vector<ProcessEntry> processSnapshot()
{
    std::vector<ProcessEntry> entries;
    const std::string folder = procFolder();
    DIR *proc = opendir(folder.c_str());
    if (!proc)
        return entries;
    while (dirent *entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        const std::string base = folder + "/" + name;
        const std::string stat = readFirstLine(base + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X')
            continue;
        std::string exe;
        char target[PATH_MAX];
        const ssize_t length = readlink((base + "/exe").c_str(), target, sizeof target - 1);
        if (length > 0) {
            std::string path(target, size_t(length));
            const std::string deleted = " (deleted)";
            if (path.size() > deleted.size() &&
                path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
                path.resize(path.size() - deleted.size());
            exe = path.substr(path.find_last_of('/') + 1);
        } else {
            exe = readFirstLine(base + "/comm");
        }
        entries.push_back({DWORD(std::stoul(name)), exe});
    }
    closedir(proc);
    return entries;
}
