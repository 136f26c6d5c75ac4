#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// An X server of a test's own (Xvfb on a free display from :150). end() stops it cleanly:
// SIGTERM and a wait, SIGKILL only when that fails, and then its lock file and socket,
// which only a clean exit removes, are removed here. The destructor ends it too.
class XvfbProcess
{
public:
    XvfbProcess() = default;
    ~XvfbProcess();

    // Starts a server of the given size ("640x360x24"), with more arguments of the server's
    // ("-extension", "MIT-SHM"); false when none started.
    bool start(const QString &screen, const QStringList &more = {});
    // Starts one and makes it this process's display (DISPLAY), before the application
    // connects to one; false, with a line on the standard error, when none started.
    bool startAsDisplay(const QString &screen);
    // Stops the server; true when its lock file and socket are gone.
    bool end();

    int display() const { return m_display; }
    // The server's process (0 when none runs).
    qint64 pid() const { return m_pid; }
    QString displayName() const { return QStringLiteral(":%1").arg(m_display); }
    QString lockFile() const { return lockFile(m_display); }
    QString socketFile() const { return socketFile(m_display); }

private:
    static QString lockFile(int display);
    static QString socketFile(int display);
    bool ownsLock(int display) const;

    QProcess m_process;
    qint64 m_pid = 0;
    int m_display = -1;
};
