#include "UserProcess.h"

#include "PrivateFiles.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

UserProcess::UserProcess(QObject *parent)
    : QProcess(parent)
{}

void UserProcess::setupChildProcess()
{
    PrivateFiles::restoreUserUmask();
}

bool UserProcess::startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                                QString *error)
{
    QString reason;
    // Everything the child needs is made before the fork: between fork and exec it only calls
    // what is safe there.
    std::vector<QByteArray> strings;
    strings.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        strings.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);
    // The grandchild reports a failed exec through this pipe (closed unread when it succeeds).
    int report[2];
    if (!program.startsWith(QLatin1Char('/'))) {
        reason = QStringLiteral("%1 is not an absolute path").arg(program);
    } else if (pipe2(report, O_CLOEXEC) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        const pid_t child = ::fork();
        if (child == 0) {
            // The grandchild is nobody's child here: no process waits for it.
            ::setsid();
            const pid_t grandchild = ::fork();
            if (grandchild == 0) {
                PrivateFiles::restoreUserUmask();
                ::signal(SIGPIPE, SIG_DFL);
                if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
                    const int failure = errno;
                    (void)!::write(report[1], &failure, sizeof failure);
                    _exit(127);
                }
                ::execv(argv[0], argv.data());
                const int failure = errno;
                (void)!::write(report[1], &failure, sizeof failure);
                _exit(127);
            }
            _exit(grandchild < 0 ? 1 : 0);
        }
        ::close(report[1]);
        if (child < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            int failure = 0;
            ssize_t got = 0;
            while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {}
            if (got == sizeof failure)
                reason = QStringLiteral("%1 could not be started: %2")
                             .arg(program, QString::fromLocal8Bit(std::strerror(failure)));
            else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                reason = QStringLiteral("%1 could not be started").arg(program);
        }
        ::close(report[0]);
    }
    if (error)
        *error = reason;
    return reason.isEmpty();
}
