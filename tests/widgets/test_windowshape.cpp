// Round and see-through windows on the test display, an X server without a compositing manager:
// they paint opaquely, cut to what they paint, and the cut follows them. (With a compositing
// manager they keep their translucent background: tests/app/test_windowlook claims one.)
#include "CompositingManager.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "WindowLook.h"

#include <QHBoxLayout>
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

// An icon of one stroke: a ring, nothing painted inside it.
class Ring : public QWidget
{
public:
    explicit Ring(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(60, 60);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::white, 4));
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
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
    void areasStandOnTheFace();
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
    QVERIFY(QTest::qWaitForWindowExposed(&disc, kWorkTimeoutMs));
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
    QVERIFY(QTest::qWaitForWindowExposed(&disc, kWorkTimeoutMs));
    QVERIFY(!disc.mask().contains(QPoint(300, 50)));
    disc.resize(400, 100);
    QTRY_VERIFY_WITH_TIMEOUT(disc.mask().contains(QPoint(300, 50)), kWorkTimeoutMs);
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
    QVERIFY(QTest::qWaitForWindowExposed(&window, kWorkTimeoutMs));
    // A child is no window of its own: it keeps its rectangle.
    QVERIFY(child.mask().isEmpty());
}

void TestWindowShape::nothingPaintedKeepsAPixel()
{
    Disc empty(nullptr, false);
    WindowLook::setTranslucent(&empty);
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty, kWorkTimeoutMs));
    // An empty mask would be none at all: the whole window, opaque.
    QCOMPARE(empty.mask(), QRegion(0, 0, 1, 1));
}

// A window whose areas take a tap anywhere on them (an icon-only button): each shown area stands
// on the bars' face, between its icon's strokes too, and belongs to the shape; elsewhere the
// window is cut to what it paints.
void TestWindowShape::areasStandOnTheFace()
{
    QWidget window(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(100);
    auto *button = new Ring(&window);
    auto *picture = new Ring(&window);
    layout->addWidget(button);
    layout->addWidget(picture);
    WindowLook::setTranslucent(&window, {button}, 8);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kWorkTimeoutMs));
    const QRect b = button->geometry();
    const QRect p = picture->geometry();
    QRegion shape = window.mask();
    QVERIFY(shape.contains(b.center()));
    QVERIFY(shape.contains(b.topLeft() + QPoint(8, 0)));
    // The outline's corners are rounded off.
    QVERIFY(!shape.contains(b.topLeft()));
    QVERIFY(!shape.contains(p.center()));
    QVERIFY(shape.contains(QPoint(p.center().x(), p.top() + 2)));
    QVERIFY(!shape.contains(QPoint(0, 0)));
    const QImage painted = window.grab().toImage();
    QCOMPARE(painted.pixelColor(b.center()), WindowLook::barFace());

    // A hidden area leaves the shape with its face.
    button->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!window.mask().contains(b.center()), kWorkTimeoutMs);
    QVERIFY(!window.mask().contains(b.topLeft() + QPoint(8, 0)));
}

void TestWindowShape::centredOnTheScreen()
{
    Disc disc;
    WindowLook::centreOnScreen(&disc);
    const QRect screen = ScreenGeometry::primaryScreenAvailableGeometry();
    QCOMPARE(disc.pos(),
             QPoint(screen.left() + (screen.width() - 200) / 2, screen.top() + (screen.height() - 100) / 2));
    disc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&disc, kWorkTimeoutMs));
    QCOMPARE(disc.frameGeometry().center(), screen.center());
}

QTEST_MAIN(TestWindowShape)
#include "test_windowshape.moc"
