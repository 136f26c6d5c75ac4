#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// One file over HTTP on a loopback port of its own (GET, byte ranges, a connection per
// request), served from its own threads. It can stop sending for a while once the body of
// an answer has reached a given offset, or go away there: that connection closes and
// nothing listens until comeBack().
class StallingHttpServer
{
public:
    explicit StallingHttpServer(QByteArray file);
    ~StallingHttpServer();
    StallingHttpServer(const StallingHttpServer &) = delete;
    StallingHttpServer &operator=(const StallingHttpServer &) = delete;

    // Before start(): the first answer to reach offset sends up to it, waits ms, then goes on.
    void stallOnceAt(qint64 offset, int ms);
    // Before start(): the first answer to reach offset sends up to it and the server goes away.
    void goAwayAt(qint64 offset);

    bool start();
    // Listens again on the same port (the offsets above are spent).
    bool comeBack();
    // The address of the file under any name.
    QString url(const QString &name) const;

    bool stallBegan() const { return m_stallBegan; }
    bool stallEnded() const { return m_stallEnded; }
    bool isGone() const { return m_gone; }

private:
    bool listenOn(int port);
    void acceptLoop(int listener);
    void serve(int fd);
    bool sendAll(int fd, const char *data, qint64 size);
    bool pause(int ms);
    void closeListener();

    const QByteArray m_file;
    qint64 m_stallAt = -1;
    int m_stallMs = 0;
    qint64 m_goAwayAt = -1;
    int m_port = 0;
    std::atomic<int> m_listener{-1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stallBegan{false};
    std::atomic<bool> m_stallEnded{false};
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_goAwaySpent{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};
