#pragma once

#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

// The built program run as a child with its own application folder, configuration home
// and socket folder; every child still running is killed with this object.
class BraskoProcesses
{
public:
    BraskoProcesses() = default;
    ~BraskoProcesses() { killAll(); }

    // Without a deployment.ini in appDir, one is written that names no reachable service
    // and the given updater key.
    QProcess *start(const QString &appDir, const QString &updaterPublicKey = QString());
    void killAll();

    // Visible top-level windows of a process (-1 when the display cannot be inspected).
    static int visibleWindows(qint64 pid);
    // Visible windows covering the whole screen: the main window (the board's bars are
    // small windows of their own).
    static int screenWindows(qint64 pid);
    // Where the visible windows of a process are on the screen (none when the display cannot
    // be inspected).
    static QList<QRect> windowRects(qint64 pid);

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
