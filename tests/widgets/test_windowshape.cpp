// Round and see-through windows on the test display, an X server without a compositing manager:
// they paint opaquely, cut to what they paint, and the cut follows them. (With a compositing
// manager they keep their translucent background: tests/app/test_windowlook claims one.)
#include "CompositingManager.h"
#include "ScreenGeometry.h"
#include "WidgetTestSupport.h"
#include "WindowLook.h"

#include <QPainter>
#include <QtTest>

namespace {
// A window that paints a disc filling its rectangle (nothing in the corners), or nothing.
class Disc : public QWidget
{
public:
    explicit Disc(QWidget *parent = nullptr, bool paints = true)
        : QWidget(parent, parent ? Qt::Widget : Qt::ToolTip | Qt::FramelessWindowHint)
        , m_paints(paints)
    {
        resize(200, 100);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_paints)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 81, 92));
        p.drawEllipse(rect());
    }

private:
    bool m_paints;
};
} // namespace

class TestWindowShape : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cutToWhatItPaints();
    void cutFollowsResize();
    void childWidgetsAreLeftAlone();
    void nothingPaintedKeepsAPixel();
    void centredOnTheScreen();
};

void TestWindowShape::initTestCase()
{
    QVERIFY2(!CompositingManager::isRunning(), "the test display has a compositing manager");
}

void TestWindowShape::cutToWhatItPaints()
{
    Disc disc;
    WindowLook::setTranslucent(&disc);
    // An opaque window (a transparent pixel would be black here).
    QVERIFY(!disc.testAttribute(Qt::WA_TranslucentBackground));
    // The shape is there when show() returns (it is taken before the window is mapped).
    disc.show();
    QVERIFY(!disc.mask().isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(&disc));
    const QRegion shape = disc.mask();
    QVERIFY(shape.contains(QPoint(100, 50)));
    QVERIFY(shape.contains(QPoint(3, 50)));
    for (const QPoint &corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99), QPoint(10, 5)})
        QVERIFY2(!shape.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    QCOMPARE(shape, WindowLook::paintedRegion(&disc));
}

void TestWindowShape::cutFollowsResize()
{
    Disc disc;
    WindowLook::setTranslucent(&disc);
    disc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&disc));
    QVERIFY(!disc.mask().contains(QPoint(300, 50)));
    disc.resize(400, 100);
    QTRY_VERIFY(disc.mask().contains(QPoint(300, 50)));
    QVERIFY(!disc.mask().contains(QPoint(0, 0)));
    QCOMPARE(disc.mask().boundingRect().right(), 399);
}

void TestWindowShape::childWidgetsAreLeftAlone()
{
    QWidget window;
    window.resize(300, 200);
    Disc child(&window);
    WindowLook::setTranslucent(&child);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A child is no window of its own: it keeps its rectangle.
    QVERIFY(child.mask().isEmpty());
}

void TestWindowShape::nothingPaintedKeepsAPixel()
{
    Disc empty(nullptr, false);
    WindowLook::setTranslucent(&empty);
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    // An empty mask would be none at all: the whole window, opaque.
    QCOMPARE(empty.mask(), QRegion(0, 0, 1, 1));
}

void TestWindowShape::centredOnTheScreen()
{
    Disc disc;
    WindowLook::centreOnScreen(&disc);
    const QRect screen = ScreenGeometry::primaryScreenAvailableGeometry();
    QCOMPARE(disc.pos(),
             QPoint(screen.left() + (screen.width() - 200) / 2, screen.top() + (screen.height() - 100) / 2));
    disc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&disc));
    QCOMPARE(disc.frameGeometry().center(), screen.center());
}

QTEST_MAIN(TestWindowShape)
#include "test_windowshape.moc"
