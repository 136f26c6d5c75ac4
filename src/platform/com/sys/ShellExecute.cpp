#include "ShellExecute.h"

#include "CommandLine.h"
#include "WideString.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::mutex g_childrenMutex;
std::set<pid_t> g_children;

// Reaps the children this layer started that have ended, so that none stays a zombie.
void reapChildren()
{
    std::lock_guard<std::mutex> guard(g_childrenMutex);
    for (auto it = g_children.begin(); it != g_children.end();) {
        if (waitpid(*it, nullptr, WNOHANG) != 0)
            it = g_children.erase(it);
        else
            ++it;
    }
}

intptr_t spawn(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, pid_t *started)
{
    reapChildren();
    if (verb && lstrcmpiW(verb, u"open") != 0)
        return 31;
    if (!file || file[0] != u'/')
        return 2;
    const std::string path = wideToUtf8(file);
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 2;
    if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0)
        return S_ISREG(info.st_mode) ? 31 : 5;
    std::vector<std::string> args{path};
    if (parameters) {
        for (const std::u16string &arg : splitCommandLine(parameters))
            args.push_back(wideToUtf8(arg));
    }
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (directory && *directory)
        posix_spawn_file_actions_addchdir_np(&actions, wideToUtf8(directory).c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return error == ENOENT ? 2 : 5;
    {
        std::lock_guard<std::mutex> guard(g_childrenMutex);
        g_children.insert(pid);
    }
    if (started)
        *started = pid;
    return 42;
}

} // namespace

intptr_t ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int)
{
    return spawn(verb, file, parameters, directory, nullptr);
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW *info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW))
        return FALSE;
    pid_t pid = 0;
    info->hInstApp = spawn(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, &pid);
    info->hProcess = nullptr;
    if (info->hInstApp <= 32)
        return FALSE;
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = reinterpret_cast<HANDLE>(intptr_t(pid));
    return TRUE;
}

void CloseProcessHandle(HANDLE)
{
    reapChildren();
}
