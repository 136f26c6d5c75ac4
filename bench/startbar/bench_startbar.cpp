// bench_startbar PROGRAM [ROUNDS]
// Starts the program ROUNDS times (default 7) on the desk and on the whiteboard in alternation,
// each with a fresh application folder whose deployment.ini names no reachable service, and
// measures the time from exec to the start bar (a 180x108 window of the child mapped) or to the
// main window (the second screen-sized window: the start image is the first), and the resident
// memory 5 s after it (the program and any processes it started). Prints the medians.
#include "ProgramStart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample
{
    double shownMs = -1;
    long rss = 0;
};

Sample runOnce(Display *d, const std::string &program, bool desk, int round)
{
    ProgramStart start(d, program, std::string("[Options]\nIsAppSelfStarting=") + (desk ? "true" : "false") + "\n");
    const Screen *screen = DefaultScreenOfDisplay(d);
    int screenSized = 0;
    Sample s;
    s.shownMs = start.waitForWindow([&](Window, const XWindowAttributes &a) {
        if (desk)
            return a.width == 180 && a.height == 108;
        return a.width == WidthOfScreen(screen) && a.height == HeightOfScreen(screen) && ++screenSized == 2;
    });
    s.rss = start.treeRssKbAfter(5);
    std::fprintf(stderr, "round %d %s: shown %.1f ms, RSS %ld kB\n", round, desk ? "desk" : "whiteboard", s.shownMs,
                 s.rss);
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    std::vector<double> deskMs, boardMs;
    std::vector<long> deskRss, boardRss;
    for (int r = 0; r < rounds; ++r) {
        const Sample desk = runOnce(d, program, true, r);
        const Sample board = runOnce(d, program, false, r);
        deskMs.push_back(desk.shownMs);
        deskRss.push_back(desk.rss);
        boardMs.push_back(board.shownMs);
        boardRss.push_back(board.rss);
    }
    std::printf("%-12s %12s %12s\n", "start", "shown ms", "RSS kB");
    std::printf("%-12s %12.1f %12ld\n", "whiteboard", median(boardMs), median(boardRss));
    std::printf("%-12s %12.1f %12ld\n", "desk", median(deskMs), median(deskRss));
    std::printf("%-12s %+12.1f %+12ld\n", "difference", median(deskMs) - median(boardMs),
                median(deskRss) - median(boardRss));
    XCloseDisplay(d);
    return 0;
}
