#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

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

// Runs the event loop until cond() holds or timeoutMs passes; returns cond().
bool waitUntil(const std::function<bool()> &cond, int timeoutMs);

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
