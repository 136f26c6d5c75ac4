// The built program started on an application folder whose settings file was made a sparse
// file of a gigabyte: it starts at once with the default settings and a log line, holds none of
// it in memory, and keeps the file aside.
#include "BraskoProcesses.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>

class TestLargeFiles : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { m_brasko.killAll(); }
    void sparseSettingsStart();

private:
    BraskoProcesses m_brasko;
};

namespace {
// The most memory the process held at once (VmHWM), in bytes; -1 when unknown.
qint64 peakMemoryOf(qint64 pid)
{
    for (const QByteArray &line : readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
} // namespace

void TestLargeFiles::sparseSettingsStart()
{
    TestAppDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    const qint64 gigabyte = qint64(1) << 30;
    QVERIFY(writeFile(config, "[Options]\nAppLanguage=1\n"));
    QVERIFY(QFile::resize(config, gigabyte));
    QProcess *brasko = m_brasko.start(dir.path());
    const QString line = QStringLiteral("%1 holds %2 bytes, more than 1048576: default settings are used, the file is "
                                        "kept as config.ini.refused-")
                             .arg(config)
                             .arg(gigabyte);
    QVERIFY(waitUntil([&] { return appLog(dir.path()).contains(line.toUtf8()); }, 30000));
    QVERIFY(waitUntil([&] { return BraskoProcesses::visibleWindows(brasko->processId()) >= 1; }, 30000));
    QCOMPARE(brasko->state(), QProcess::Running);
    const qint64 peak = peakMemoryOf(brasko->processId());
    QVERIFY2(peak > 0 && peak < gigabyte / 2, qPrintable(QString::number(peak)));

    // Set aside whole; the start wrote its defaults into a new file.
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("config.ini.refused-*")}, QDir::Files, QDir::Name);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QFileInfo(dir.filePath(aside.first())).size(), gigabyte);
    QVERIFY(QFileInfo(config).size() < 4096);
    QVERIFY2(readFile(config).contains("SaveFileDirPath="), readFile(config).constData());

    QVERIFY(::kill(pid_t(brasko->processId()), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(30000));
    QCOMPARE(brasko->exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLargeFiles)
#include "test_largefiles.moc"
