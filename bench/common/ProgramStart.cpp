#include "ProgramStart.h"

#include <X11/Xatom.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long rssKb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The program and every process below it.
long treeRssKb(pid_t root)
{
    std::map<pid_t, pid_t> parent;
    DIR *proc = opendir("/proc");
    while (dirent *entry = proc ? readdir(proc) : nullptr) {
        const pid_t p = std::atoi(entry->d_name);
        if (p <= 0)
            continue;
        std::ifstream f(std::string("/proc/") + entry->d_name + "/stat");
        const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t close = s.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(s.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        parent[p] = ppid;
    }
    if (proc)
        closedir(proc);
    long total = 0;
    for (const auto &[p, pp] : parent) {
        pid_t q = p;
        while (q > 1 && q != root)
            q = parent.count(q) ? parent[q] : 0;
        if (q == root)
            total += rssKb(p);
    }
    return total;
}

} // namespace

ProgramStart::ProgramStart(Display *display, const std::string &program, const std::string &config)
    : m_display(display)
    , m_trap(display)
{
    char dirTemplate[] = "/tmp/bench-start-XXXXXX";
    m_dir = mkdtemp(dirTemplate);
    mkdir((m_dir + "/tmp").c_str(), 0700);
    mkdir((m_dir + "/xdg").c_str(), 0700);
    std::ofstream(m_dir + "/deployment.ini") << "[Deployment]\nWebServiceBaseUrl=http://127.0.0.1:9\n"
                                                "CloudDiskBaseUrl=http://127.0.0.1:9\nOssEndpoint=http://127.0.0.1:9\n"
                                                "UploadBucketPublicUrl=http://127.0.0.1:9/braskosave/\n";
    if (!config.empty())
        std::ofstream(m_dir + "/config.ini") << config;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    m_startMs = nowMs();
    m_pid = fork();
    if (m_pid == 0) {
        setenv("BRASKO_APP_DIR", m_dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir + "/xdg").c_str(), 1);
        setenv("TMPDIR", (m_dir + "/tmp").c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
}

ProgramStart::~ProgramStart()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    std::system(("rm -rf '" + m_dir + "'").c_str());
}

long ProgramStart::windowPid(Window w) const
{
    static const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(m_display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

double ProgramStart::waitForWindow(const std::function<bool(Window, const XWindowAttributes &)> &accept)
{
    const int fd = ConnectionNumber(m_display);
    while (nowMs() - m_startMs < 30000) {
        while (XPending(m_display)) {
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type != MapNotify || windowPid(e.xmap.window) != m_pid)
                continue;
            XWindowAttributes a;
            if (XGetWindowAttributes(m_display, e.xmap.window, &a) && accept(e.xmap.window, a))
                return nowMs() - m_startMs;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 2000};
        select(fd + 1, &set, nullptr, nullptr, &tv);
    }
    return -1;
}

long ProgramStart::treeRssKbAfter(int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return treeRssKb(m_pid);
}
