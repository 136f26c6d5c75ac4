// Shutdown, logout or a closed terminal end the program through its quit sequence: the
// page on screen is saved first. The page is drawn on with the real mouse, through the X
// server, so nothing else may put a window under the pointer (the test runs alone).
#include "BraskoProcesses.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QtTest>

#include <csignal>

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
}

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
