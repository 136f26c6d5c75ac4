#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// A fresh application folder for one test: BRASKO_APP_DIR and XDG_CONFIG_HOME point
// into a temporary folder that is removed afterwards.
class TestAppDir
{
public:
    TestAppDir();
    ~TestAppDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldAppDir;
    QByteArray m_oldConfig;
};

// The folder holding the built programs (the tool servers among them).
QString binDir();

// Small file helpers: whole-file write (folders made) and read (empty when unreadable).
bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);
// A PNG whose header tells the given size, with a few bytes of picture data only: a picture of
// any size in a few hundred bytes, which no decoder finishes.
QByteArray pngHeaderOnly(int width, int height);
// The daily logs of an application folder, oldest first, as one text: an offset into it
// still holds when a test runs across midnight and the lines go on in the next day's file.
QByteArray appLog(const QString &appDir);
// A deployment.ini naming services that are not there (a closed loopback port): for tests
// that start no server, so that nothing they save reaches the addresses of run.sh.
bool writeUnreachableDeployment(const QString &appDir);
// A deployment.ini naming the local object storage (with its key) and web service; the other
// addresses stay unreachable.
bool writeServiceDeployment(const QString &appDir, const QString &storageUrl, const QString &keyId,
                            const QString &keySecret, const QString &webUrl);
// The shell script of a stand-in program: it writes its arguments, one a line, to record, then
// runs body. The record is written under another name and then renamed: whoever sees it sees
// all of it.
QByteArray recordingScript(const QString &record, const QString &body = QString());
// Runs xdotool with args (real input through the X server); true when it succeeded.
bool runXdotool(const QStringList &args);
// Runs the openssl command line (keys and signatures for tests); true when it succeeded.
bool runOpenssl(const QStringList &args);

// A FIFO made at a path for a test of a reader that must not wait for a writer: should an
// open of it wait, a writer comes after three seconds and released() tells, so that the
// test fails instead of hanging. The FIFO stays; the helper stops at its end.
class FifoTrap
{
public:
    explicit FifoTrap(const QString &path);
    ~FifoTrap();
    FifoTrap(const FifoTrap &) = delete;
    FifoTrap &operator=(const FifoTrap &) = delete;

    bool made() const { return m_made; }
    // Stops waiting; true when an open of the FIFO waited and was let go.
    bool released();

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// Puts at path what a case of a test names: "fifo" a FIFO (its trap is returned), "folder" a
// folder, anything else a file holding content. Null when nothing was made, or for a file.
std::unique_ptr<FifoTrap> placeAt(const QString &path, const QString &kind, const QByteArray &content = QByteArray());
// A mount table of a test's own, as /proc/self/mountinfo writes it: one line per (mount point,
// its options such as "rw,nosuid"), with the device of the filesystem the point lies on.
bool writeMountTable(const QString &file, const QList<QPair<QString, QString>> &mounts);
// The most memory this process held at once (VmHWM), in bytes; -1 when unknown.
qint64 peakMemoryBytes();
// Starts the peak over from what the process holds now; false when the kernel refused.
bool resetPeakMemory();

// Runs the event loop until cond() holds or timeoutMs passes; returns cond().
bool waitUntil(const std::function<bool()> &cond, int timeoutMs);

// How long a test function that names today's date waits at now before it starts: nothing while
// marginSecs or more are left of the day, else until a few seconds into the next day.
qint64 midnightWaitMs(const QDateTime &now, int marginSecs);
// Called from init() before anything names the day: near midnight the test function waits, the
// event loop running, until the new day has begun, so that its fixture and the program see one
// day. marginSecs is the longest the function takes.
void waitAwayFromMidnight(int marginSecs = 60);

// The ceiling of a wait for work: a busy machine stretches the work, never what is checked.
constexpr int kWorkTimeoutMs = 60000;

// A step of a test (noting a count, pressing again) run by a precise single-shot timer of ms.
// The event loop runs timers in the order of their deadlines, however late a busy machine lets
// it run: a step due 200 ms after a widget's own timer of 250 ms started runs before that timer
// fires, one due 500 ms after it runs after it. An order, with no bound on the wall clock.
class TimedStep : public QObject
{
public:
    explicit TimedStep(int ms, std::function<void()> step = {});
    // Starts the timer now.
    void start();
    // Starts the timer when watched next receives an event of this type, before watched
    // handles it (a release through the X server reaches a widget whenever the machine lets it).
    void startAt(QObject *watched, QEvent::Type type);
    bool started() const { return m_started; }
    bool done() const { return m_done; }
    // Runs the event loop until the step ran; false when it had not after timeoutMs.
    bool wait(int timeoutMs = kWorkTimeoutMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_ms;
    std::function<void()> m_step;
    QObject *m_watched = nullptr;
    QEvent::Type m_type = QEvent::None;
    int m_timerId = 0;
    bool m_started = false;
    bool m_done = false;

    void timerEvent(QTimerEvent *event) override;
};

struct HttpResult
{
    int status = 0; // 0 = no answer
    QByteArray body;
};
// A blocking HTTP request for tests (event loop runs while waiting).
HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body = QByteArray(),
                       const QByteArray &contentType = QByteArray(), int timeoutMs = 10000);

// One of the local stand-in servers under tools/, started for a test on loopback.
// The server prints "PORT <n>" when it listens; the destructor stops it.
class LocalServerProcess
{
public:
    LocalServerProcess() = default;
    ~LocalServerProcess();

    bool start(const QString &program, const QStringList &args = QStringList(),
               const QString &host = QStringLiteral("127.0.0.1"), int timeoutMs = 10000);
    // The object-storage stand-in over root with this key; the secret reaches it through its
    // environment, never its command line.
    bool startObjectStorage(const QString &root, const QString &keyId, const QString &secret,
                            const QStringList &extraArgs = QStringList());
    void stop();
    // Waits for the server to end by itself; true when it ended with exit code 0.
    bool waitForExit(int timeoutMs);

    int port() const { return m_port; }
    QString host() const { return m_host; }
    QString baseUrl() const { return QStringLiteral("http://%1:%2").arg(m_host).arg(m_port); }
    QString output() const { return m_output; }

    QJsonArray requestLog() const;
    bool reset() const;
    // {mode, path, status, body, delayMs, count, after}: see tools/common/LocalServer.h
    bool setFault(const QJsonObject &fault) const;
    bool control(const QString &name, const QJsonObject &body) const;

    static QByteArray body(const QJsonObject &logEntry);

private:
    QProcess m_process;
    int m_port = 0;
    QString m_host;
    QString m_output;
};

// Catches the queued calls made to the application object (the quit a restart asks for)
// while it lives: they would otherwise end every later event loop of the test.
class QuitCatcher : public QObject
{
public:
    QuitCatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitCatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) {
            ++calls;
            return true;
        }
        return false;
    }
    int calls = 0;
};
