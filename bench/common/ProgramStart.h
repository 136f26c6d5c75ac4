#pragma once

#include "X11Connection.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// One start of the program for the start-up benches: a fresh application folder whose
// deployment.ini names no reachable service (and the given config.ini), the time from exec
// to a window of the program being mapped, and the resident memory of the program and every
// process it started. The destructor kills the program and removes the folder. Windows that go
// while they are read (the program's short-lived ones, other programs') are passed over.
class ProgramStart
{
public:
    ProgramStart(Display *display, const std::string &program, const std::string &config = std::string());
    ~ProgramStart();

    // Milliseconds from exec to the first mapped window of the program that accept takes
    // (within 30 s), else -1.
    double waitForWindow(const std::function<bool(Window, const XWindowAttributes &)> &accept);
    // The resident memory (kB) of the program and its processes after waiting seconds.
    long treeRssKbAfter(int seconds);

    template<typename T>
    static T median(std::vector<T> v)
    {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    long windowPid(Window w) const;

    Display *m_display;
    X11Connection::ErrorTrap m_trap;
    std::string m_dir;
    pid_t m_pid = -1;
    double m_startMs = 0;
};
