#include "SystemOpener.h"

#include <QStandardPaths>
#include <QTimer>

namespace {
const QString kOpener = QStringLiteral("xdg-open");
} // namespace

SystemOpener *SystemOpener::open(const QUrl &url)
{
    auto *opener = new SystemOpener;
    const QString program = QStandardPaths::findExecutable(kOpener);
    if (program.isEmpty()) {
        // After the caller has connected.
        QTimer::singleShot(0, opener,
                           [opener] { opener->fail(QStringLiteral("no opener (%1) is installed").arg(kOpener)); });
        return opener;
    }
    QProcess &process = opener->m_process;
    connect(&process, &QProcess::errorOccurred, opener, [opener, program](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            opener->fail(QStringLiteral("%1 did not start: %2").arg(program, opener->m_process.errorString()));
    });
    connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), opener,
            [opener, program](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit)
                    opener->fail(QStringLiteral("%1 crashed").arg(program));
                else if (code != 0)
                    opener->fail(QStringLiteral("%1 ended with code %2").arg(program).arg(code));
                else
                    opener->deleteLater();
            });
    // What it prints goes where the program's own output goes.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QString::fromLatin1(url.toEncoded())});
    return opener;
}

void SystemOpener::fail(const QString &reason)
{
    emit failed(reason);
    deleteLater();
}
