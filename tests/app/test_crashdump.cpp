#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// A child process dies by a fatal signal; the dump folder must hold one file named
// after the time of the crash with the signal, the address and a backtrace, the day's log
// a line naming the signal, and the child must still end by the same signal. An exit()
// outside the quit sequence leaves a log line with its status; an orderly end none.
class TestCrashDump : public QObject
{
    Q_OBJECT
private slots:
    void dumpWritten_data();
    void dumpWritten();
    void noFolderStillEndsBySignal();
    void exitLeavesLogLine_data();
    void exitLeavesLogLine();

private:
    // Runs the child through a shell so that the signal that ended it is visible.
    int runChild(const QString &appDir, const QString &mode);
};

int TestCrashDump::runChild(const QString &appDir, const QString &mode)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_APP_DIR"), appDir);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ulimit -c 0; \"$0\" \"$1\"; echo \"status $?\""),
             QDir(binDir()).filePath(QStringLiteral("crash_child")), mode});
    if (!p.waitForFinished(20000))
        return -1;
    const QByteArray out = p.readAllStandardOutput();
    const int at = out.lastIndexOf("status ");
    return at < 0 ? -1 : out.mid(at + 7).trimmed().toInt();
}

void TestCrashDump::dumpWritten_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("signalLine");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("frame");
    QTest::newRow("segv") << "segv" << 11 << "signal: 11 (SIGSEGV)"
                          << "address: 0x10"
                          << "crashHereSegv";
    QTest::newRow("abort") << "abort" << 6 << "signal: 6 (SIGABRT)"
                           << ""
                           << "abort";
    QTest::newRow("fpe") << "fpe" << 8 << "signal: 8 (SIGFPE)"
                         << ""
                         << "crashHereFpe";
    QTest::newRow("ill") << "ill" << 4 << "signal: 4 (SIGILL)"
                         << ""
                         << "crashHereIll";
    QTest::newRow("bus") << "bus" << 7 << "signal: 7 (SIGBUS)"
                         << ""
                         << "main";
    QTest::newRow("stack overflow") << "overflow" << 11 << "signal: 11 (SIGSEGV)"
                                    << ""
                                    << "crashHereRecursion";
    QTest::newRow("worker thread") << "thread" << 11 << "signal: 11 (SIGSEGV)"
                                   << "address: 0x10"
                                   << "crashHereSegv";
}

void TestCrashDump::dumpWritten()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(QString, signalLine);
    QFETCH(QString, address);
    QFETCH(QString, frame);
    TestAppDir dir;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(runChild(dir.path(), mode), 128 + signal);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QStringList dumps = QDir(dir.filePath(QStringLiteral("dump"))).entryList(QDir::Files);
    QCOMPARE(dumps.size(), 1);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Brasko_(\\d{8}_\\d{6})\\.dmp$")).match(dumps.first());
    QVERIFY2(m.hasMatch(), qPrintable(dumps.first()));
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd_hhmmss"));
    QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(m.captured(1)));

    QFile f(dir.filePath(QStringLiteral("dump/") + dumps.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(f.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(signalLine), qPrintable(text));
    if (!address.isEmpty())
        QVERIFY2(lines.contains(address), qPrintable(text));
    const int bt = lines.indexOf(QStringLiteral("backtrace:"));
    QVERIFY2(bt > 0 && lines.size() - bt > 3, qPrintable(text));
    QVERIFY2(text.mid(text.indexOf(QLatin1String("backtrace:"))).contains(frame), qPrintable(text));

    const QByteArray log = appLog(dir.path());
    const QString logLine = QStringLiteral("> Program ended by signal %1 (%2)\n")
                                .arg(signal)
                                .arg(signalLine.section(QLatin1Char('('), 1).chopped(1));
    QVERIFY2(log.count(logLine.toUtf8()) == 1, log.constData());
}

void TestCrashDump::noFolderStillEndsBySignal()
{
    TestAppDir dir;
    QFile blocker(dir.filePath(QStringLiteral("dump")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(runChild(dir.path(), QStringLiteral("segv")), 128 + 11);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("dump"))).isFile());
}

void TestCrashDump::exitLeavesLogLine_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("exit from a library thread")
        << "exit-thread" << 1
        << QByteArray("Program ended unexpectedly with exit status 1, not through the quit sequence");
    QTest::newRow("orderly end") << "orderly" << 3 << QByteArray();
}

void TestCrashDump::exitLeavesLogLine()
{
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, line);
    TestAppDir dir;
    QCOMPARE(runChild(dir.path(), mode), status);
    const QByteArray log = appLog(dir.path());
    if (line.isEmpty())
        QVERIFY2(!log.contains("Program ended"), log.constData());
    else
        QVERIFY2(log.count(line) == 1, log.constData());
}

QTEST_GUILESS_MAIN(TestCrashDump)
#include "test_crashdump.moc"
