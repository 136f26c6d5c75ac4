// bench_startup PROGRAM_A PROGRAM_B [PROGRAM...] [ROUNDS]
// Starts each program ROUNDS times in alternation, each with a fresh application folder whose
// deployment.ini names no reachable service, and measures the time from exec to the first
// window it maps (MapNotify on the root, window _NET_WM_PID = the child) and its resident
// memory 5 s after that window (the program and any processes it started). Medians are printed,
// and each program's difference to the first (the reference).
#include "ProgramStart.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample
{
    double windowMs = -1;
    long rss = 0;
};

Sample runOnce(Display *d, const std::string &program, int round)
{
    ProgramStart start(d, program);
    Sample s;
    s.windowMs = start.waitForWindow([](Window, const XWindowAttributes &) { return true; });
    s.rss = start.treeRssKbAfter(5);
    std::fprintf(stderr, "round %d %s: first window %.1f ms, RSS %ld kB\n", round, program.c_str(), s.windowMs, s.rss);
    return s;
}

double median(const std::vector<double> &v)
{
    return ProgramStart::median(v);
}

long median(const std::vector<long> &v)
{
    return ProgramStart::median(v);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> programs(argv + 1, argv + argc);
    int rounds = 7;
    if (!programs.empty() && programs.back().find_first_not_of("0123456789") == std::string::npos) {
        rounds = std::atoi(programs.back().c_str());
        programs.pop_back();
    }
    if (programs.size() < 2 || rounds < 1) {
        std::fprintf(stderr, "usage: %s PROGRAM_A PROGRAM_B [PROGRAM...] [ROUNDS]\n", argv[0]);
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const size_t n = programs.size();
    std::vector<std::vector<double>> ms(n);
    std::vector<std::vector<long>> rss(n);
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < n; ++i) {
            const Sample s = runOnce(d, programs[i], r);
            ms[i].push_back(s.windowMs);
            rss[i].push_back(s.rss);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const char name = char('A' + i);
        std::printf("%c%s %s: first window %.1f ms (median of %d), RSS after 5 s %ld kB\n", name,
                    i == 0 ? " (reference)" : "", programs[i].c_str(), median(ms[i]), rounds, median(rss[i]));
    }
    for (size_t i = 1; i < n; ++i)
        std::printf("%c - A: first window %+.1f ms (%+.1f %%), RSS %+ld kB\n", char('A' + i),
                    median(ms[i]) - median(ms[0]), 100.0 * (median(ms[i]) - median(ms[0])) / median(ms[0]),
                    median(rss[i]) - median(rss[0]));
    XCloseDisplay(d);
    return 0;
}
