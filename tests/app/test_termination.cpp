// Shutdown, logout or a closed terminal end the program through its quit sequence: the
// page on screen is saved first, its files (and the logs, and what an earlier run left in the
// application folder) the user's alone. The page is drawn on with the real mouse, through the X
// server, so nothing else may put a window under the pointer (the test runs alone).
#include "BraskoProcesses.h"
#include "OtherUser.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { m_brasko.killAll(); }
    void terminationSavesThePage_data();
    void terminationSavesThePage();

private:
    BraskoProcesses m_brasko;
};

void TestTermination::terminationSavesThePage_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestTermination::terminationSavesThePage()
{
    QFETCH(int, signalNumber);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("needs the X display of the test script (xdotool draws through it)");
    TestAppDir dir;
    // The board stays on screen at start.
    writeFile(dir.filePath(QStringLiteral("config.ini")), "[Options]\nIsAppSelfStarting=false\n");
    // What an earlier version left: a folder others may enter, files they may read.
    const QString oldLog = dir.filePath(QStringLiteral("logs/20200101.log"));
    QVERIFY(writeFile(oldLog, "an earlier day\n"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("BraskoSaves"))));
    for (const QString &folder :
         {dir.path(), dir.filePath(QStringLiteral("logs")), dir.filePath(QStringLiteral("BraskoSaves"))})
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    for (const QString &file : {dir.filePath(QStringLiteral("config.ini")), oldLog})
        QVERIFY(chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QProcess *brasko = m_brasko.start(dir.path());
    // The board is up with its bar and the start image is gone (one screen-sized window, and a
    // small one beside it), however long a start takes (a sanitizer build is slow).
    QVERIFY(waitUntil(
        [&] {
            return BraskoProcesses::screenWindows(brasko->processId()) == 1 &&
                   BraskoProcesses::visibleWindows(brasko->processId()) >= 2;
        },
        30000));
    QTest::qWait(300);
    QVERIFY(runXdotool({"mousemove", "700", "500", "mousedown", "1"}));
    for (int i = 1; i <= 10; ++i) {
        QTest::qWait(20);
        QVERIFY(runXdotool({"mousemove", QString::number(700 + 30 * i), QString::number(500 + 10 * i)}));
    }
    QVERIFY(runXdotool({"mouseup", "1"}));
    QTest::qWait(500);

    QVERIFY(::kill(pid_t(brasko->processId()), signalNumber) == 0);
    QVERIFY(brasko->waitForFinished(10000));
    QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brasko->exitCode(), 0);
    QStringList pages;
    QDirIterator it(dir.filePath(QStringLiteral("BraskoSaves")), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (readFile(path).contains("<Item"))
            pages << path;
    }
    QCOMPARE(pages.size(), 1);
    QVERIFY(
        appLog(dir.path()).contains(QByteArray("signal ") + QByteArray::number(signalNumber) + " received, quitting"));

    // The page (its state, its picture, the day's list), the logs and the settings: the user's
    // alone, folders and files; what the earlier version left lies in folders only he enters.
    const QString day = QFileInfo(pages.first()).path();
    QStringList files{pages.first(), dir.filePath(QStringLiteral("config.ini"))};
    for (const QString &folder : {day, dir.filePath(QStringLiteral("logs"))})
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            files << file.filePath();
    files.removeAll(oldLog);
    files.removeDuplicates();
    const QString page = day + QLatin1Char('/') + QFileInfo(pages.first()).completeBaseName();
    QVERIFY(files.contains(page + QStringLiteral(".jpg")));
    QVERIFY(files.contains(day + QLatin1Char('/') + QFileInfo(day).fileName() + QStringLiteral(".pagelist")));
    for (const QString &file : files)
        QVERIFY2(modeOf(file) == 0600, qPrintable(QStringLiteral("%1 %2").arg(file).arg(modeOf(file), 0, 8)));
    QStringList folders{dir.path(), dir.filePath(QStringLiteral("logs"))};
    for (QString folder = day; folder != dir.path(); folder = QFileInfo(folder).path())
        folders << folder;
    for (const QString &folder : folders)
        QVERIFY2(modeOf(folder) == 0700, qPrintable(QStringLiteral("%1 %2").arg(folder).arg(modeOf(folder), 0, 8)));
    // Another account on the machine reads none of it.
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    for (const QString &path : QStringList{dir.path(), pages.first(), oldLog})
        QVERIFY2(!OtherUser::strangerCanRead(path), qPrintable(path));
}

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
