// Clicks that come through the X server (xdotool drives XTest), as a real mouse sends
// them: Qt hands these to widgets differently from events sent straight to a widget.
#include "DlbClickButton.h"
#include "TestSupport.h"

#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The presses (with the X server's times; the second of a pair comes as a double click) and the
// releases that reach the button.
class ClickLog : public QObject
{
public:
    QList<ulong> presses;
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            presses << static_cast<QMouseEvent *>(event)->timestamp();
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};
} // namespace

class TestXServerClicks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dlbClickButton_data();
    void dlbClickButton();

private:
    bool xdotool(const QStringList &args);
    QWidget m_window;
    DlbClickButton *m_button = nullptr;
};

bool TestXServerClicks::xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestXServerClicks::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    m_window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window.setGeometry(200, 200, 300, 300);
    m_button = new DlbClickButton(&m_window);
    m_button->setGeometry(50, 50, 200, 200);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window, kWorkTimeoutMs));
    const QPoint centre = m_button->mapToGlobal(m_button->rect().center());
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}));
}

void TestXServerClicks::dlbClickButton_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("single");
    QTest::addColumn<int>("dlb");
    QTest::addColumn<int>("right");
    // Each action is one xdotool call; "sleep N" waits N ms between them.
    QTest::newRow("single click") << QStringList{"click 1"} << 1 << 0 << 0;
    for (int gap : {50, 80, 150})
        QTest::addRow("double click, %d ms apart", gap)
            << QStringList{"click --repeat 2 --delay " + QString::number(gap) + " 1"} << 0 << 1 << 0;
    QTest::newRow("right click") << QStringList{"click 3"} << 0 << 0 << 1;
    QTest::newRow("two slow clicks") << QStringList{"click 1", "sleep 500", "click 1"} << 2 << 0 << 0;
    // A mouse has a right button: a long press of it is a click.
    QTest::newRow("long press") << QStringList{"mousedown 1", "sleep 900", "mouseup 1"} << 1 << 0 << 0;
}

void TestXServerClicks::dlbClickButton()
{
    QFETCH(QStringList, actions);
    QFETCH(int, single);
    QFETCH(int, dlb);
    QFETCH(int, right);
    // A pair of clicks is one xdotool call, whose gap a busy machine can stretch past the
    // button's window of 250 ms: such a take (as the X server dated the presses) is made again.
    int retakes = 0;
    for (;;) {
        // Far from the last clicks: no pair forms across takes.
        QTest::qWait(qApp->doubleClickInterval() + 100);
        ClickLog log;
        m_button->installEventFilter(&log);
        QSignalSpy singleSpy(m_button, &DlbClickButton::lButtonClicked);
        QSignalSpy dlbSpy(m_button, &DlbClickButton::dlbClicked);
        QSignalSpy rightSpy(m_button, &DlbClickButton::rButtonClicked);
        int clicks = 0;
        for (const QString &action : actions) {
            if (action.startsWith(QLatin1String("sleep "))) {
                QTest::qWait(action.mid(6).toInt()); // the user's pause: a busy machine only lengthens it
            } else {
                QVERIFY(xdotool(action.split(QLatin1Char(' '))));
                // The releases it makes: a click one (two when repeated), a mouseup one.
                if (action.startsWith(QLatin1String("click")))
                    clicks += action.contains(QLatin1String("--repeat 2")) ? 2 : 1;
                else if (action.startsWith(QLatin1String("mouseup")))
                    ++clicks;
            }
        }
        // Every release has reached the button; then past the single-click window of the last.
        QVERIFY(waitUntil([&] { return log.releases == clicks; }, kWorkTimeoutMs));
        TimedStep settled(600);
        settled.start();
        QVERIFY(settled.wait());
        m_button->removeEventFilter(&log);
        if (dlb && log.presses.size() == 2 && log.presses.at(1) - log.presses.at(0) >= 240) {
            QVERIFY2(++retakes <= 3, "the machine stretched every pair past the window");
            continue;
        }
        QCOMPARE(singleSpy.count(), single);
        QCOMPARE(dlbSpy.count(), dlb);
        QCOMPARE(rightSpy.count(), right);
        break;
    }
    if (retakes)
        qInfo("pairs taken again: %d", retakes);
}

QTEST_MAIN(TestXServerClicks)
#include "test_xserverclicks.moc"
