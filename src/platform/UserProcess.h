#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A program started for the user: it runs with the umask he started this program with, not
// with the program's own (see PrivateFiles), so what it makes for him is as he would have it.
class UserProcess : public QProcess
{
    Q_OBJECT
public:
    explicit UserProcess(QObject *parent = nullptr);

    // Starts program (an absolute path) as a process of its own, which this one neither waits
    // for nor ends; false, with the reason, when it could not be started.
    static bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                              QString *error = nullptr);

protected:
    void setupChildProcess() override;
};
