#include "BraskoProcesses.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcessEnvironment>

QProcess *BraskoProcesses::start(const QString &appDir, const QString &updaterPublicKey)
{
    QDir().mkpath(appDir + QStringLiteral("/tmp"));
    QDir().mkpath(appDir + QStringLiteral("/xdg-config"));
    if (!QFile::exists(appDir + QStringLiteral("/deployment.ini"))) {
        // Nothing listens on the discard port: the update check and uploads fail at once.
        writeUnreachableDeployment(appDir);
        QFile ini(appDir + QStringLiteral("/deployment.ini"));
        if (!updaterPublicKey.isEmpty() && ini.open(QIODevice::Append))
            ini.write("UpdaterPublicKey=" + updaterPublicKey.toUtf8() + "\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_APP_DIR"), appDir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), appDir + QStringLiteral("/xdg-config"));
    env.insert(QStringLiteral("TMPDIR"), appDir + QStringLiteral("/tmp"));
    if (env.value(QStringLiteral("DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto *p = new QProcess;
    m_processes.emplace_back(p);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QDir(binDir()).filePath(QStringLiteral("Brasko")), QStringList());
    p->waitForStarted(5000);
    return p;
}

void BraskoProcesses::killAll()
{
    for (auto &p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    m_processes.clear();
}

int BraskoProcesses::visibleWindows(qint64 pid)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        return -1;
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    if (!p.waitForFinished(5000))
        return -1;
    return p.readAllStandardOutput().count('\n');
}

QList<QRect> BraskoProcesses::windowRects(qint64 pid)
{
    QList<QRect> rects;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        return rects;
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid)});
    if (!search.waitForFinished(5000))
        return rects;
    for (const QByteArray &id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                   QString::fromLatin1(id.trimmed())});
        if (!geometry.waitForFinished(5000))
            continue;
        QMap<QByteArray, int> values;
        for (const QByteArray &line : geometry.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        rects.append(QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")));
    }
    return rects;
}

int BraskoProcesses::screenWindows(qint64 pid)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        return -1;
    QProcess display;
    display.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
    if (!display.waitForFinished(5000))
        return -1;
    const QList<QByteArray> size = display.readAllStandardOutput().trimmed().split(' ');
    if (size.size() != 2)
        return -1;
    const QSize screen(size[0].toInt(), size[1].toInt());
    int count = 0;
    for (const QRect &r : windowRects(pid))
        count += r.size() == screen;
    return count;
}
