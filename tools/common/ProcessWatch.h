#pragma once

#include <mutex>
#include <string>
#include <vector>

// The processes a server runs for (--exit-with and "POST /__control/exit-with"): once they all
// have ended, the server ends too.
class ProcessWatch
{
public:
    explicit ProcessWatch(std::string name);

    // Adds a running process of this server's user; false with the reason.
    bool add(long long pid, std::string *error);
    // Watches on a thread of its own; ends the process once none of them runs.
    void start();

private:
    void loop();

    std::string m_name;
    std::mutex m_mutex;
    bool m_ending = false;      // under m_mutex
    std::vector<int> m_watched; // pidfds, under m_mutex
};
