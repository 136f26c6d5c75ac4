#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A display of a test's own in front of an X server: the connections made to it are passed on
// to the server, byte for byte, on a thread of the relay's own. Once armed, it holds up one
// exchange: right after the server's next answer it runs a step of the test's (the screen
// changed between two pictures), then passes the next requests on and either holds the
// server's answers or stops the server, for a given time.
class XConnectionRelay
{
public:
    enum Hold { NoHold, HoldAnswers, StopServer };

    XConnectionRelay() = default;
    ~XConnectionRelay();
    XConnectionRelay(const XConnectionRelay &) = delete;
    XConnectionRelay &operator=(const XConnectionRelay &) = delete;

    // Takes a free display from :150 (its lock file and socket) in front of the server's;
    // serverPid is stopped for StopServer.
    bool start(int serverDisplay, qint64 serverPid);
    void end();
    QString displayName() const { return QStringLiteral(":%1").arg(m_display); }

    void arm(std::function<void()> between, Hold hold, int holdMs);
    // The wall-clock time the held-up requests were passed on; -1 before.
    qint64 requestsPassedMs() const { return m_requestsPassedMs; }
    // The server's bytes held while the answers were held up.
    qint64 heldAnswerBytes() const { return m_heldBytes; }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        std::vector<char> held; // the server's bytes for the client, held up
    };
    enum Phase { Idle, AwaitAnswer, AwaitRequests, Done };

    void run();
    bool connectPair(int client);
    void passRequests(Pair *pair, const char *data, long size, qint64 nowMs);
    void passAnswers(Pair *pair, const char *data, long size, qint64 nowMs);
    void releaseDue(qint64 nowMs, bool all);
    static bool writeAll(int fd, const char *data, long size);

    int m_display = -1;
    int m_serverDisplay = -1;
    qint64 m_serverPid = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<Pair> m_pairs; // the relay's thread only

    std::mutex m_lock;
    Phase m_phase = Idle; // guarded by m_lock
    std::function<void()> m_between;
    Hold m_hold = NoHold;
    int m_holdMs = 0;
    qint64 m_releaseAtMs = -1; // answers held until then; the relay's thread only
    qint64 m_resumeAtMs = -1;  // the server stopped until then; the relay's thread only
    std::atomic<qint64> m_requestsPassedMs{-1};
    std::atomic<qint64> m_heldBytes{0};
};
