#include "DebugLog.h"

#include "CodePage.h"
#include "DriveMapping.h"
#include "WideString.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static DebugLog g_debugLog;

DebugLog &DebugLog::self()
{
    return g_debugLog;
}

DebugLog::~DebugLog()
{
    if (m_fd >= 0)
        close(m_fd);
}

void DebugLog::InitLogFolder()
{
    static const OLECHAR kFolder[] = u"C:\\log\\qvd\\IE";
    const std::string path = mapDrivePath(kFolder);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // A folder that another user made could lead every user's records elsewhere.
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return;
    SetLogFolder(kFolder);
}

void DebugLog::SetLogFolder(LPCWSTR folder)
{
    DebugLog &log = self();
    {
        std::lock_guard<std::mutex> guard(log.m_mutex);
        if (!folder || lstrcmpiW(folder, log.m_folder) == 0)
            return;
        const int length = std::min(lstrlenW(folder), 1023);
        std::copy(folder, folder + length, log.m_folder);
        log.m_folder[length] = 0;
        if (log.m_fd >= 0)
            return;
    }
    OpenLogFile();
}

void DebugLog::OpenLogFile()
{
    DebugLog &log = self();
    std::lock_guard<std::mutex> guard(log.m_mutex);
    if (log.m_fd >= 0 || !log.m_folder[0])
        return;
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char date[16];
    strftime(date, sizeof date, "%Y%m%d", &local);
    const std::u16string name = std::u16string(log.m_folder) + u"\\QVD_" + utf8ToWide(date) + u".txt";
    const std::string path = mapDrivePath(name.c_str());
    if (path.empty())
        return;
    // Appended to when present, created when missing; never through a link, never someone else's file.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return;
    }
    log.m_fd = fd;
}

void DebugLog::WriteLog(LPCWSTR message)
{
    DebugLog &log = self();
    std::lock_guard<std::mutex> guard(log.m_mutex);
    if (log.m_fd < 0)
        return;
    const time_t now = time(nullptr);
    char stamp[32];
    ctime_r(&now, stamp); // 24 characters and a line feed
    char thread[32];
    std::snprintf(thread, sizeof thread, " ThreadId:0x%lx ", static_cast<unsigned long>(syscall(SYS_gettid)));
    std::string record = std::string(stamp) + thread;
    if (message && *message) {
        const int size = WideCharToMultiByte(CP_ACP, 0, message, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            std::string text(size_t(size), '\0');
            WideCharToMultiByte(CP_ACP, 0, message, -1, &text[0], size, nullptr, nullptr);
            text.resize(size_t(size) - 1); // the terminator
            record += text;
        }
    }
    record += "\r\n";
    // One write per record: O_APPEND keeps records of other processes whole too.
    size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = write(log.m_fd, record.data() + done, record.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
}

void DebugLog::Close()
{
    DebugLog &log = self();
    std::lock_guard<std::mutex> guard(log.m_mutex);
    if (log.m_fd >= 0)
        close(log.m_fd);
    log.m_fd = -1;
    log.m_folder[0] = 0;
}
