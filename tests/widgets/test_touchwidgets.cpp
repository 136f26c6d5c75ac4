#include "DlbClickButton.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "TouchMoveWidget.h"
#include "WidgetTestSupport.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QtTest>

namespace {
// A parent that records the mouse events that reach it.
class Recorder : public QWidget
{
public:
    QList<QEvent::Type> seen;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        seen << e->type();
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        seen << e->type();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        seen << e->type();
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        seen << e->type();
        e->accept();
    }
};

struct DlbFixture
{
    Recorder parent;
    DlbClickButton *button;
    bool exposed = false;
    QSignalSpy dlb, left, right;

    DlbFixture()
        : button(new DlbClickButton(&parent))
        , dlb(button, &DlbClickButton::dlbClicked)
        , left(button, &DlbClickButton::lButtonClicked)
        , right(button, &DlbClickButton::rButtonClicked)
    {
        parent.resize(200, 200);
        button->setGeometry(40, 40, 101, 101);
        parent.show();
        exposed = QTest::qWaitForWindowExposed(&parent);
    }
    void press(Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(button, b); }
    void release(Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(button, b); }
    // The second press of a fast pair: Qt delivers the press, then the double-click event.
    void secondPress()
    {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
    }
};

struct TouchButtonFixture
{
    QWidget window;
    TouchButton *button;
    bool exposed = false;
    QSignalSpy touchPressed, touchReleased, pressed, release, clicked;

    TouchButtonFixture()
        : button(new TouchButton(&window))
        , touchPressed(button, &TouchButton::touchPressed)
        , touchReleased(button, &TouchButton::touchReleased)
        , pressed(button, &TouchButton::pressed)
        , release(button, &TouchButton::release)
        , clicked(button, &QAbstractButton::clicked)
    {
        window.resize(200, 200);
        button->setGeometry(50, 50, 60, 60);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
};

QMouseEvent mouseEvent(QEvent::Type type, const QPoint &local, const QPoint &global, Qt::MouseButton button,
                       Qt::MouseButtons buttons, Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
{
    return QMouseEvent(type, local, local, global, button, buttons, Qt::NoModifier, source);
}
} // namespace

class TestTouchWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void touchButtonMouse();
    void touchButtonTap_data();
    void touchButtonTap();
    void touchButtonTapEndingOutside();
    void touchButtonIgnoresSystemEchoOfTap();

    void dlbSingleClick_data();
    void dlbSingleClick();
    void dlbRightClick();
    void dlbDoubleClick();
    void dlbTriplePress();
    void dlbTwoSlowClicks();
    void dlbPassesMouseEventsToParent();
    void dlbLongPress_data();
    void dlbLongPress();

    void moveWidgetFlags();
    void moveWidgetDrag();

private:
    QTouchDevice *m_touch = nullptr;
};

void TestTouchWidgets::initTestCase()
{
    m_touch = QTest::createTouchDevice();
}

void TestTouchWidgets::touchButtonMouse()
{
    TouchButtonFixture f;
    QVERIFY(f.exposed);
    f.button->setCheckable(true);
    f.button->setChecked(true);
    QTest::mousePress(f.button, Qt::LeftButton);
    QCOMPARE(f.pressed.count(), 1);
    QCOMPARE(f.release.count(), 0);
    QTest::mouseRelease(f.button, Qt::LeftButton);
    QCOMPARE(f.release.count(), 1);
    QCOMPARE(f.clicked.count(), 1);
    QVERIFY(!f.button->isChecked()); // a mouse click toggles
    QCOMPARE(f.touchPressed.count(), 0);
    QCOMPARE(f.touchReleased.count(), 0);
}

void TestTouchWidgets::touchButtonTap_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checkedBefore");
    QTest::newRow("plain") << false << false;
    QTest::newRow("checkable, off") << true << false;
    QTest::newRow("checkable, on") << true << true;
}

void TestTouchWidgets::touchButtonTap()
{
    QFETCH(bool, checkable);
    QFETCH(bool, checkedBefore);
    TouchButtonFixture f;
    QVERIFY(f.exposed);
    f.button->setCheckable(checkable);
    f.button->setChecked(checkedBefore);
    const QPoint c = f.button->rect().center();
    fingerPress(m_touch, f.button, c);
    QCOMPARE(f.touchPressed.count(), 1);
    QCOMPARE(f.touchReleased.count(), 0);
    QCOMPARE(f.clicked.count(), 0);
    fingerMove(m_touch, f.button, c + QPoint(3, 2));
    fingerRelease(m_touch, f.button, c + QPoint(3, 2));
    QCoreApplication::processEvents();
    QCOMPARE(f.touchReleased.count(), 1);
    // Acts once, as a click does; the mouse signals stay silent.
    QCOMPARE(f.clicked.count(), 1);
    QCOMPARE(f.pressed.count(), 0);
    QCOMPARE(f.release.count(), 0);
    QCOMPARE(f.button->isChecked(), checkable); // a tap never unchecks
}

void TestTouchWidgets::touchButtonTapEndingOutside()
{
    TouchButtonFixture f;
    QVERIFY(f.exposed);
    const QPoint c = f.button->rect().center();
    fingerPress(m_touch, f.button, c);
    fingerMove(m_touch, f.button, c + QPoint(100, 0));
    fingerRelease(m_touch, f.button, c + QPoint(100, 0));
    QCoreApplication::processEvents();
    QCOMPARE(f.touchPressed.count(), 1);
    QCOMPARE(f.touchReleased.count(), 1);
    QCOMPARE(f.clicked.count(), 0);
}

void TestTouchWidgets::touchButtonIgnoresSystemEchoOfTap()
{
    // Some platforms also send mouse events made from the touch: the tap still acts once.
    TouchButtonFixture f;
    QVERIFY(f.exposed);
    const QPoint c = f.button->rect().center();
    const QPoint g = f.button->mapToGlobal(c);
    fingerPress(m_touch, f.button, c);
    fingerRelease(m_touch, f.button, c);
    QMouseEvent press =
        mouseEvent(QEvent::MouseButtonPress, c, g, Qt::LeftButton, Qt::LeftButton, Qt::MouseEventSynthesizedBySystem);
    QMouseEvent release =
        mouseEvent(QEvent::MouseButtonRelease, c, g, Qt::LeftButton, Qt::NoButton, Qt::MouseEventSynthesizedBySystem);
    QCOMPARE(press.source(), Qt::MouseEventSynthesizedBySystem);
    QApplication::sendEvent(f.button, &press);
    QApplication::sendEvent(f.button, &release);
    QCOMPARE(f.clicked.count(), 1);
    QCOMPARE(f.pressed.count(), 0);
    QCOMPARE(f.release.count(), 0);
    // A real mouse click afterwards acts normally.
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(f.clicked.count(), 2);
    QCOMPARE(f.pressed.count(), 1);
}

void TestTouchWidgets::dlbSingleClick_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::newRow("quick") << 0;
    QTest::newRow("held 400 ms") << 400;
}

// The click windows are the button's own timers: each check is a step due before or after
// them (TimedStep), so a busy machine delays the checks and the timers alike.
void TestTouchWidgets::dlbSingleClick()
{
    QFETCH(int, holdMs);
    DlbFixture f;
    QVERIFY(f.exposed);
    f.press();
    if (holdMs)
        QTest::qWait(holdMs); // the user holds the button
    int early = -1, late = -1;
    TimedStep before(200, [&] { early = f.left.count(); }); // due before the 250 ms window ends
    before.start();
    f.release();
    TimedStep after(700, [&] { late = f.left.count(); }); // a window after it, and a second one
    after.start();
    QVERIFY(after.wait(kWorkTimeoutMs));
    QVERIFY(before.done());
    QCOMPARE(early, 0);
    QCOMPARE(late, 1);
    QCOMPARE(f.dlb.count(), 0);
    QCOMPARE(f.right.count(), 0);
}

void TestTouchWidgets::dlbRightClick()
{
    DlbFixture f;
    QVERIFY(f.exposed);
    f.press(Qt::RightButton);
    QCOMPARE(f.right.count(), 0);
    f.release(Qt::RightButton);
    QCOMPARE(f.right.count(), 1); // at once, at the release
    TimedStep after(700, {});     // past the button's click windows
    after.start();
    QVERIFY(after.wait(kWorkTimeoutMs));
    QCOMPARE(f.right.count(), 1);
    QCOMPARE(f.left.count(), 0);
    QCOMPARE(f.dlb.count(), 0);
}

// The second press of a pair comes before the event loop runs again: inside the window
// whatever the machine's load.
void TestTouchWidgets::dlbDoubleClick()
{
    DlbFixture f;
    QVERIFY(f.exposed);
    f.press();
    f.release();
    f.secondPress();
    QCOMPARE(f.dlb.count(), 1); // at the second press
    f.release();
    TimedStep after(700, {});
    after.start();
    QVERIFY(after.wait(kWorkTimeoutMs));
    QCOMPARE(f.dlb.count(), 1);
    QCOMPARE(f.left.count(), 0);
    QCOMPARE(f.right.count(), 0);
}

void TestTouchWidgets::dlbTriplePress()
{
    DlbFixture f;
    QVERIFY(f.exposed);
    f.press();
    f.release();
    f.secondPress();
    f.release();
    f.press(); // a new first press: the double click stopped the window timer
    f.release();
    QCOMPARE(f.dlb.count(), 1);
    TimedStep after(700, {});
    after.start();
    QVERIFY(after.wait(kWorkTimeoutMs));
    QCOMPARE(f.left.count(), 1);
    QCOMPARE(f.dlb.count(), 1);
}

void TestTouchWidgets::dlbTwoSlowClicks()
{
    // Second press 300 ms after the first (outside the 250 ms window) but before the
    // first click fired (250 ms after the release at 100 ms): one single click, and the
    // double-click event Qt adds (its own interval is longer) does not make it a double click.
    // The steps are timers started before the first press, so they run in that order with the
    // button's own; only a press that itself took long (the machine stopped the test in it)
    // shifts the window, and that take is made again.
    QVERIFY(QGuiApplication::styleHints()->mouseDoubleClickInterval() > 300);
    int retakes = 0;
    for (;;) {
        DlbFixture f;
        QVERIFY(f.exposed);
        TimedStep release(100, [&f] { f.release(); });
        TimedStep second(300, [&f] {
            f.secondPress();
            f.release();
        });
        QElapsedTimer pressing;
        pressing.start();
        release.start();
        second.start();
        f.press();
        if (pressing.elapsed() > 30) {
            QVERIFY2(++retakes <= 3, "the machine held up every press for more than 30 ms");
            QVERIFY(second.wait(kWorkTimeoutMs));
            continue;
        }
        QVERIFY(second.wait(kWorkTimeoutMs));
        TimedStep after(700, {});
        after.start();
        QVERIFY(after.wait(kWorkTimeoutMs));
        QCOMPARE(f.left.count(), 1);
        QCOMPARE(f.dlb.count(), 0);
        break;
    }
    if (retakes)
        qInfo("presses taken again: %d", retakes);
}

void TestTouchWidgets::dlbPassesMouseEventsToParent()
{
    DlbFixture f;
    QVERIFY(f.exposed);
    const QPoint c = f.button->rect().center();
    QMouseEvent press =
        mouseEvent(QEvent::MouseButtonPress, c, f.button->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton);
    QMouseEvent move = mouseEvent(QEvent::MouseMove, c + QPoint(5, 0), f.button->mapToGlobal(c + QPoint(5, 0)),
                                  Qt::NoButton, Qt::LeftButton);
    QMouseEvent release =
        mouseEvent(QEvent::MouseButtonRelease, c, f.button->mapToGlobal(c), Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(f.button, &press);
    QApplication::sendEvent(f.button, &move);
    QApplication::sendEvent(f.button, &release);
    QCOMPARE(f.parent.seen,
             (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}));
    QVERIFY(!f.button->isDown());
}

void TestTouchWidgets::dlbLongPress_data()
{
    QTest::addColumn<bool>("finger");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("moveBy");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150;
    QTest::newRow("finger tap") << true << 0 << 0 << 0 << 1;
    QTest::newRow("finger held") << true << hold << 0 << 1 << 0;
    QTest::newRow("finger held, dragging") << true << hold << 60 << 0 << 1;
    QTest::newRow("mouse held") << false << hold << 0 << 0 << 1;
}

void TestTouchWidgets::dlbLongPress()
{
    QFETCH(bool, finger);
    QFETCH(int, holdMs);
    QFETCH(int, moveBy);
    QFETCH(int, right);
    QFETCH(int, left);
    DlbFixture f;
    QVERIFY(f.exposed);
    const QPoint c = f.button->rect().center();
    const QPoint end = c + QPoint(moveBy, 0);
    // The hold is the user's: a busy machine only makes it longer.
    if (finger) {
        fingerPress(m_touch, f.button, c);
        if (moveBy)
            fingerMove(m_touch, f.button, end);
        QTest::qWait(holdMs);
        fingerRelease(m_touch, f.button, end);
    } else {
        QTest::mousePress(f.button, Qt::LeftButton, Qt::NoModifier, c);
        QTest::qWait(holdMs);
        QTest::mouseRelease(f.button, Qt::LeftButton, Qt::NoModifier, c);
    }
    QCOMPARE(f.right.count(), right); // a long press answers at the release
    TimedStep after(700, {});         // past the click window
    after.start();
    QVERIFY(after.wait(kWorkTimeoutMs));
    QCOMPARE(f.right.count(), right);
    QCOMPARE(f.left.count(), left);
    QCOMPARE(f.dlb.count(), 0);
}

void TestTouchWidgets::moveWidgetFlags()
{
    QWidget owner;
    TouchMoveWidget w(&owner);
    QCOMPARE(w.windowFlags(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QVERIFY(w.isWindow());
}

void TestTouchWidgets::moveWidgetDrag()
{
    TouchMoveWidget w;
    w.resize(120, 60);
    w.move(400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kWorkTimeoutMs));
    const QPoint local(20, 20);
    auto send = [&w, local](QEvent::Type type, const QPoint &global, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e = mouseEvent(type, local, global, b, bs);
        QApplication::sendEvent(&w, &e);
    };
    const QPoint g0(420, 320);
    // A right-button drag moves nothing.
    send(QEvent::MouseButtonPress, g0, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, g0 + QPoint(50, 50), Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, g0 + QPoint(50, 50), Qt::RightButton, Qt::NoButton);
    QCOMPARE(w.pos(), QPoint(400, 300));
    // The left button: each move shifts the window by the pointer's delta, also beyond the screen.
    send(QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, g0 + QPoint(30, -20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w.pos(), QPoint(430, 280));
    send(QEvent::MouseMove, g0 + QPoint(-900, -700), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w.pos(), QPoint(-500, -400));
    send(QEvent::MouseButtonRelease, g0 + QPoint(-900, -700), Qt::LeftButton, Qt::NoButton);
    // After the release, moves no longer drag.
    send(QEvent::MouseMove, g0, Qt::NoButton, Qt::NoButton);
    QCOMPARE(w.pos(), QPoint(-500, -400));
}

QTEST_MAIN(TestTouchWidgets)
#include "test_touchwidgets.moc"
