// bench_startup PROGRAM_A PROGRAM_B [ROUNDS]
// Starts each program ROUNDS times in alternation, each with a fresh application folder whose
// deployment.ini names no reachable service, and measures the time from exec to the first
// window it maps (MapNotify on the root, window _NET_WM_PID = the child) and its resident
// memory 5 s after that window (the program and any processes it started). Medians are printed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

long windowPid(Display *d, Window w)
{
    static const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && items == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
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

struct Sample
{
    double windowMs = -1;
    long rss = 0;
};

Sample runOnce(Display *d, const std::string &program, int round)
{
    char dirTemplate[] = "/tmp/bench-startup-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    mkdir((dir + "/tmp").c_str(), 0700);
    mkdir((dir + "/xdg").c_str(), 0700);
    std::ofstream(dir + "/deployment.ini") << "[Deployment]\nWebServiceBaseUrl=http://127.0.0.1:9\n"
                                              "CloudDiskBaseUrl=http://127.0.0.1:9\nOssEndpoint=http://127.0.0.1:9\n"
                                              "UploadBucketPublicUrl=http://127.0.0.1:9/braskosave/\n";
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("BRASKO_APP_DIR", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
        setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    Sample s;
    const int fd = ConnectionNumber(d);
    while (Clock::now() - t0 < std::chrono::seconds(30) && s.windowMs < 0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && windowPid(d, e.xmap.window) == pid)
                s.windowMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 2000};
        select(fd + 1, &set, nullptr, nullptr, &tv);
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    s.rss = treeRssKb(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::system(("rm -rf '" + dir + "'").c_str());
    std::fprintf(stderr, "round %d %s: first window %.1f ms, RSS %ld kB\n", round, program.c_str(), s.windowMs, s.rss);
    return s;
}

template<typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_A PROGRAM_B [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    std::vector<double> ms[2];
    std::vector<long> rss[2];
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 2; ++i) {
            const Sample s = runOnce(d, argv[1 + i], r);
            ms[i].push_back(s.windowMs);
            rss[i].push_back(s.rss);
        }
    }
    const char *names[2] = {"A (reference)", "B"};
    for (int i = 0; i < 2; ++i)
        std::printf("%s %s: first window %.1f ms (median of %d), RSS after 5 s %ld kB\n", names[i], argv[1 + i],
                    median(ms[i]), rounds, median(rss[i]));
    std::printf("B - A: first window %+.1f ms (%+.1f %%), RSS %+ld kB\n", median(ms[1]) - median(ms[0]),
                100.0 * (median(ms[1]) - median(ms[0])) / median(ms[0]), median(rss[1]) - median(rss[0]));
    XCloseDisplay(d);
    return 0;
}
