#pragma once

#include "FileTrust.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the registrar program "Regmora" from the program's own folder and waits for its end
// without a time limit (the calling thread blocks), then pauses 500 ms with events processed.
// It runs as root (directly when root, else through the elevation tool, pkexec) only when it
// and its folders belong to root, nobody else may write them, no link lies on its path and it
// lies on no filesystem a user can make or mount (a stick, an image); the path so checked is the
// one handed over. Where that is not so, or the elevation is unavailable
// or refused, it runs as the user himself and registers the screen source for him alone (root
// does not run an untrusted one at all). When the screen source is still missing afterwards,
// the user is told.
class RegistrarLauncher
{
    Q_DECLARE_TR_FUNCTIONS(RegistrarLauncher)
public:
    RegistrarLauncher();

    QString registrarPath() const;
    // The folder the registrar is taken from: the running program's own, unless a test sets it.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    void setElevationTool(const QString &absolutePath) { m_elevationTool = absolutePath; }
    void setRunningAsRoot(bool root) { m_root = root; }
    // Where the trust check reads the machine's mounts (the machine's own unless a test sets it).
    void setMounts(const FileTrust::Mounts &mounts) { m_mounts = mounts; }
    // How the user is told that the screen source is still missing (a message box by default).
    void setTellUser(const std::function<void()> &tell) { m_tellUser = tell; }
    // The program and arguments that run the registrar as root: its path exactly as given by
    // registrarPath(), which is what the trust check examines.
    QStringList commandLine() const;
    // True when the registrar ran and ended with code 0 (as root, or else as the user).
    bool run();

    // The box that says recording cannot start without the screen source.
    static void showSourceMissing();

private:
    QStringList commandLine(const QString &checkedPath) const;
    // Runs command and waits for its end; true when it ended with code 0.
    bool runAndWait(const QStringList &command, bool elevated);

    QString m_programFolder;
    QString m_elevationTool;
    bool m_root;
    FileTrust::Mounts m_mounts;
    std::function<void()> m_tellUser;
};
