// A newcomer's first start, as run.sh makes it (a fresh application folder): the program opens
// on the desk with only the start bar on screen, and a double click on it reaches the whiteboard.
#include "BraskoProcesses.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

class TestDeskStart : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { m_brasko.killAll(); }
    void firstStartShowsTheStartBar();

private:
    BraskoProcesses m_brasko;
};

void TestDeskStart::firstStartShowsTheStartBar()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    TestAppDir dir;
    QProcess *brasko = m_brasko.start(dir.path());
    const qint64 pid = brasko->processId();
    // The desk: some window of the program up and none of screen size, for a whole second.
    QElapsedTimer desk;
    QVERIFY(waitUntil(
        [&] {
            if (BraskoProcesses::screenWindows(pid) == 0 && BraskoProcesses::visibleWindows(pid) >= 1) {
                if (!desk.isValid())
                    desk.start();
            } else {
                desk.invalidate();
            }
            return desk.isValid() && desk.elapsed() > 1000;
        },
        kWorkTimeoutMs));
    // The start bar at the bottom centre: its start button (blue disc) around (960, 1021), as soon
    // as the screen shows it.
    QImage screen;
    int blue = 0;
    waitUntil(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            blue = 0;
            for (int y = 971; y < 1071; ++y) {
                for (int x = 910; x < 1010; ++x) {
                    const QColor c = screen.pixelColor(x, y);
                    if (qAbs(c.red() - 0x56) < 24 && qAbs(c.green() - 0xAE) < 24 && qAbs(c.blue() - 0xFF) < 24)
                        ++blue;
                }
            }
            return blue > 2000;
        },
        kWorkTimeoutMs);
    const QString shots = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(shots);
    QVERIFY(screen.save(QDir(shots).filePath(QStringLiteral("desk_first_start.png"))));
    QCOMPARE(screen.size(), QSize(1920, 1080));
    QVERIFY2(blue > 2000, QByteArray::number(blue).constData());

    // Both clicks in one call, without a gap a busy machine could stretch past the button's window.
    QVERIFY(runXdotool({"mousemove", "960", "1021", "click", "--repeat", "2", "--delay", "0", "1"}));
    QVERIFY(waitUntil([&] { return BraskoProcesses::screenWindows(pid) == 1; }, kWorkTimeoutMs));
    QCOMPARE(brasko->state(), QProcess::Running);
}

QTEST_MAIN(TestDeskStart)
#include "test_deskstart.moc"
