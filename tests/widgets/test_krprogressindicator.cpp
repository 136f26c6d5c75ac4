#include "CompositingManager.h"
#include "KrProgressIndicator.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QTimerEvent>
#include <QtMath>
#include <QtTest>

namespace {
// Timers may fire up to 5 % early.
constexpr int early(int ms)
{
    return ms * 95 / 100 - 1;
}

// Notes the time of every animation step.
class StepRecorder : public KrProgressIndicator
{
public:
    using KrProgressIndicator::KrProgressIndicator;
    QElapsedTimer clock;
    QList<qint64> steps;

protected:
    void timerEvent(QTimerEvent *e) override
    {
        steps << clock.elapsed();
        KrProgressIndicator::timerEvent(e);
    }
};

const QColor kGrey(40, 40, 40);

// The colour a capsule of alpha a draws over the background.
QColor blend(const QColor &fg, const QColor &bg, qreal a)
{
    return QColor(qRound(fg.red() * a + bg.red() * (1 - a)), qRound(fg.green() * a + bg.green() * (1 - a)),
                  qRound(fg.blue() * a + bg.blue() * (1 - a)));
}

// The pixel on the middle line of a capsule turned by degrees (clockwise from straight up),
// r from the centre. A capsule spans x from int(-w/2) to int(-w/2) + w in its own frame.
QColor at(const QImage &image, const QPoint &centre, qreal degrees, qreal r, qreal middle = 0.5)
{
    const qreal rad = qDegreesToRadians(degrees);
    const qreal x = centre.x() + middle * qCos(rad) + r * qSin(rad);
    const qreal y = centre.y() + middle * qSin(rad) - r * qCos(rad);
    return image.pixelColor(qFloor(x), qFloor(y));
}

// The direction (degrees clockwise from up) of the most opaque capsule, -1 when none is drawn.
int leadingCapsule(const QImage &image, const QPoint &centre, qreal r, const QColor &background)
{
    int best = -1;
    int bestDistance = 0;
    for (int deg = 0; deg < 360; deg += 30) {
        const QColor c = at(image, centre, deg, r);
        const int distance = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                             qAbs(c.blue() - background.blue());
        if (distance > bestDistance + 30) {
            best = deg;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace

class TestKrProgressIndicator : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void capsules();
    void smallGeometry();
    void displayedWhenStopped();
    void stepsEveryDelay();
    void delayChangeWhileRunning();
    void stopTimer();
    void canNotStop();
    void blockingStart_data();
    void blockingStart();
    void stopTimeChangeWhileRunning();
    void coversItsParent_data();
    void coversItsParent();
    void ownerShowsThroughWithoutCompositor();
    void screenshot();
};

void TestKrProgressIndicator::construction()
{
    KrProgressIndicator indicator;
    QCOMPARE(indicator.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
    QVERIFY(qAbs(indicator.windowOpacity() - 0.3) < 0.01); // kept in 8 bits
    QCOMPARE(indicator.focusPolicy(), Qt::NoFocus);
    QCOMPARE(indicator.sizeHint(), QSize(20, 20));
    QCOMPARE(indicator.heightForWidth(37), 37);
    QCOMPARE(indicator.property("delay").toInt(), 40);
    QCOMPARE(indicator.property("displayedWhenStopped").toBool(), false);
    QCOMPARE(indicator.property("color").value<QColor>(), QColor(255, 255, 255, 255));
    QCOMPARE(indicator.stopTime(), 5000);
    QVERIFY(!indicator.isAnimated());
    QVERIFY(indicator.setProperty("delay", 25));
    QCOMPARE(indicator.animationDelay(), 25);
    QVERIFY(indicator.setProperty("color", QColor(Qt::red)));
    QCOMPARE(indicator.color(), QColor(Qt::red));
}

void TestKrProgressIndicator::capsules()
{
    // 200 x 200: side 50, outer 24.5, inner 9, capsule 15 x 5 from 9 to 24 px off the centre.
    KrProgressIndicator indicator;
    indicator.setColor(kGrey);
    indicator.resize(200, 200);
    indicator.setAnimationDelay(100000); // holds the first angle
    indicator.startAnimation();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator, kWorkTimeoutMs));
    const QImage image = indicator.grab().toImage();
    const QPoint centre = indicator.rect().center();
    const QColor bg = image.pixelColor(5, 5);
    const qreal r = 17;
    // The first capsule points up at full colour; the others fade anticlockwise behind it.
    for (int i = 0; i < 12; ++i) {
        const QColor expected = blend(kGrey, bg, 1.0 - i / 12.0);
        QVERIFY2(colourNear(at(image, centre, -30.0 * i, r), expected, 16), qPrintable(QString::number(i)));
    }
    // Nothing between the capsules, inside the inner ring or beyond the outer one.
    QVERIFY(colourNear(at(image, centre, 15, r), bg, 16));
    QVERIFY(colourNear(image.pixelColor(centre), bg, 16));
    QVERIFY(colourNear(at(image, centre, 0, 28), bg, 16));
}

void TestKrProgressIndicator::smallGeometry()
{
    // 100 x 60: side 15, outer 7.0, inner 2, capsule 5 high and 1 wide, radius 0.
    KrProgressIndicator indicator;
    indicator.setColor(kGrey);
    indicator.setDisplayedWhenStopped(true);
    indicator.resize(100, 60);
    const QImage image = indicator.grab().toImage();
    const QColor bg = image.pixelColor(2, 2);
    const QPoint centre = indicator.rect().center(); // (49, 29)
    for (int y = 22; y < 27; ++y)
        QVERIFY2(colourNear(image.pixelColor(centre.x(), y), kGrey, 16), qPrintable(QString::number(y)));
    QVERIFY(colourNear(image.pixelColor(centre.x(), 21), bg, 16));
    QVERIFY(colourNear(image.pixelColor(centre.x(), 27), bg, 16));
    QVERIFY(colourNear(image.pixelColor(centre.x() + 1, 24), bg, 16));
}

void TestKrProgressIndicator::displayedWhenStopped()
{
    StepRecorder indicator;
    indicator.setColor(kGrey);
    indicator.resize(200, 200);
    const QPoint centre = indicator.rect().center();
    const QColor bg = indicator.grab().toImage().pixelColor(5, 5);
    // Stopped and not displayed: nothing.
    QCOMPARE(leadingCapsule(indicator.grab().toImage(), centre, 17, bg), -1);
    indicator.setAnimationDelay(30);
    indicator.startAnimation();
    QVERIFY(waitUntil([&indicator] { return indicator.steps.size() >= 3; }, kWorkTimeoutMs));
    indicator.stopAnimation();
    const int steps = indicator.steps.size();
    QCOMPARE(leadingCapsule(indicator.grab().toImage(), centre, 17, bg), -1);
    // Displayed when stopped: the capsules stay at the last angle.
    indicator.setDisplayedWhenStopped(true);
    QCOMPARE(leadingCapsule(indicator.grab().toImage(), centre, 17, bg), (30 * steps) % 360);
}

void TestKrProgressIndicator::stepsEveryDelay()
{
    StepRecorder indicator;
    indicator.setColor(kGrey);
    indicator.resize(200, 200);
    indicator.setAnimationDelay(300);
    const QPoint centre = indicator.rect().center();
    // Steps noted at 550 and 850 ms: between the deadlines of the first and the second step, and
    // of the second and the third (an order of timers, which a busy machine keeps).
    int stepsAt550 = -1;
    int stepsAt850 = -1;
    TimedStep second(550, [&indicator, &stepsAt550] { stepsAt550 = indicator.steps.size(); });
    TimedStep third(850, [&indicator, &stepsAt850] { stepsAt850 = indicator.steps.size(); });
    second.start();
    third.start();
    indicator.clock.start();
    indicator.startAnimation();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator, kWorkTimeoutMs));
    const QColor bg = indicator.grab().toImage().pixelColor(5, 5);
    // Straight up at the start, 30 degrees further each step (a busy machine may have let steps
    // pass before the window showed).
    QCOMPARE(leadingCapsule(indicator.grab().toImage(), centre, 17, bg), 30 * indicator.steps.size() % 360);
    QVERIFY(waitUntil([&indicator] { return indicator.steps.size() >= 2; }, kWorkTimeoutMs));
    // Each step turns the leading capsule 30 degrees clockwise, one step per delay.
    QCOMPARE(leadingCapsule(indicator.grab().toImage(), centre, 17, bg), 30 * indicator.steps.size() % 360);
    QVERIFY2(indicator.steps[0] >= early(300), qPrintable(QString::number(indicator.steps[0])));
    QVERIFY(third.wait());
    QCOMPARE(stepsAt550, 1);
    QCOMPARE(stepsAt850, 2);
    indicator.stopAnimation();
}

void TestKrProgressIndicator::delayChangeWhileRunning()
{
    StepRecorder indicator;
    indicator.setAnimationDelay(10000);
    indicator.clock.start();
    indicator.startAnimation();
    QTest::qWait(100);
    QVERIFY(indicator.steps.isEmpty());
    indicator.setAnimationDelay(50);
    QVERIFY(waitUntil([&indicator] { return indicator.steps.size() >= 3; }, kWorkTimeoutMs));
    QCOMPARE(indicator.animationDelay(), 50);
    indicator.stopAnimation();
    // Stopped: a new delay is only stored.
    indicator.setAnimationDelay(20);
    const int steps = indicator.steps.size();
    QTest::qWait(100);
    QCOMPARE(indicator.steps.size(), steps);
    QVERIFY(!indicator.isAnimated());
}

void TestKrProgressIndicator::stopTimer()
{
    KrProgressIndicator indicator;
    indicator.setStopTime(300);
    QElapsedTimer clock;
    clock.start();
    indicator.startAnimation();
    QVERIFY(indicator.isAnimated());
    QVERIFY(indicator.isVisible());
    QVERIFY(waitUntil([&indicator] { return !indicator.isAnimated(); }, kWorkTimeoutMs));
    QVERIFY(clock.elapsed() >= early(300));
    QVERIFY(indicator.isHidden());
    // The owner's stop ends it before its time, at once: a step due halfway to the stop time has
    // not run when the stop returns.
    indicator.setStopTime(5000);
    TimedStep halfway(2500);
    halfway.start();
    indicator.startAnimation();
    TimedStep running(50);
    running.start();
    QVERIFY(running.wait());
    indicator.stopAnimation();
    QVERIFY(!indicator.isAnimated());
    QVERIFY(indicator.isHidden());
    QVERIFY(!halfway.done());
}

void TestKrProgressIndicator::canNotStop()
{
    KrProgressIndicator indicator;
    indicator.setStopTime(400);
    indicator.setCanNotStop(true);
    QElapsedTimer clock;
    clock.start();
    indicator.startAnimation();
    indicator.stopAnimation();
    QTest::qWait(100);
    QVERIFY(indicator.isAnimated());
    QVERIFY(indicator.isVisible());
    QVERIFY(waitUntil([&indicator] { return !indicator.isAnimated(); }, kWorkTimeoutMs));
    QVERIFY(clock.elapsed() >= early(400));
    QVERIFY(indicator.isHidden());
    QVERIFY(!indicator.isCanNotStop());
    // Stoppable again afterwards.
    indicator.startAnimation();
    indicator.stopAnimation();
    QVERIFY(!indicator.isAnimated());
}

void TestKrProgressIndicator::blockingStart_data()
{
    QTest::addColumn<bool>("ownerStops");
    QTest::addColumn<bool>("canNotStop");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<bool>("byStopTimer");
    QTest::newRow("the owner stops it") << true << false << 80 << false;
    QTest::newRow("the stop timer ends it") << false << false << early(600) << true;
    QTest::newRow("cannot stop: the stop timer ends it") << true << true << early(600) << true;
}

void TestKrProgressIndicator::blockingStart()
{
    QFETCH(bool, ownerStops);
    QFETCH(bool, canNotStop);
    QFETCH(int, minMs);
    QFETCH(bool, byStopTimer);
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    owner.show();
    KrProgressIndicator indicator(&owner);
    indicator.setStopTime(600);
    indicator.setCanNotStop(canNotStop);
    if (ownerStops)
        QTimer::singleShot(100, &indicator, &KrProgressIndicator::stopAnimation);
    // Which of the two ended the wait, told by steps due between the owner's stop (100 ms) and
    // the stop timer (600 ms), and after twice the stop time: an order, which a busy machine keeps.
    TimedStep between(300);
    TimedStep late(1200);
    between.start();
    late.start();
    QElapsedTimer clock;
    clock.start();
    indicator.startAnimation(true);
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= minMs, qPrintable(QString::number(took)));
    QCOMPARE(between.done(), byStopTimer);
    QVERIFY(!late.done());
    QVERIFY(!indicator.isAnimated());
    QVERIFY(indicator.isHidden());
}

void TestKrProgressIndicator::stopTimeChangeWhileRunning()
{
    KrProgressIndicator indicator;
    indicator.setStopTime(5000);
    QElapsedTimer clock;
    clock.start();
    indicator.startAnimation();
    QTest::qWait(100);
    indicator.setStopTime(200); // counts again from now
    QVERIFY(waitUntil([&indicator] { return !indicator.isAnimated(); }, kWorkTimeoutMs));
    QVERIFY(clock.elapsed() >= 100 + early(200));
    QVERIFY(clock.elapsed() < 1500);
}

void TestKrProgressIndicator::coversItsParent_data()
{
    QTest::addColumn<bool>("childParent");
    QTest::newRow("a window") << false;
    QTest::newRow("a widget inside a window") << true;
}

void TestKrProgressIndicator::coversItsParent()
{
    QFETCH(bool, childParent);
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(200, 150, 400, 300);
    auto *page = new QWidget(&window);
    page->setGeometry(50, 40, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kWorkTimeoutMs));
    QWidget *owner = childParent ? page : &window;
    KrProgressIndicator indicator(owner);
    indicator.startAnimation();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator, kWorkTimeoutMs));
    const QRect expected = childParent ? QRect(250, 190, 200, 100) : QRect(200, 150, 400, 300);
    QCOMPARE(indicator.geometry(), expected);
    QCOMPARE(QRect(indicator.mapToGlobal(QPoint(0, 0)), indicator.size()),
             QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()));
    indicator.stopAnimation();

    // Without a parent it keeps its own size and place.
    KrProgressIndicator alone;
    alone.setGeometry(30, 40, 120, 90);
    alone.startAnimation();
    QCOMPARE(alone.geometry(), QRect(30, 40, 120, 90));
    alone.stopAnimation();
}

void TestKrProgressIndicator::ownerShowsThroughWithoutCompositor()
{
    // The test's X server runs no compositing manager: the window's opacity is not applied
    // there, and a plain veil would hide the page under a grey sheet.
    QVERIFY2(!CompositingManager::isRunning(), "a compositing manager runs on the test's X server");
    QWidget page;
    page.setWindowFlags(Qt::FramelessWindowHint);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    const QColor red(220, 20, 20);
    palette.setColor(QPalette::Window, red);
    page.setPalette(palette);
    page.setGeometry(120, 110, 400, 240);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, kWorkTimeoutMs));
    KrProgressIndicator indicator(&page);
    indicator.setAnimationDelay(100000);
    indicator.startAnimation();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator, kWorkTimeoutMs));
    const QColor veil = indicator.palette().window().color();
    const QColor expected = blend(veil, red, indicator.windowOpacity());
    // What the screen shows in a corner, away from the capsules: the page under the veil.
    QColor shown;
    const bool seen = waitUntil(
        [&] {
            shown = QGuiApplication::primaryScreen()->grabWindow(0, 130, 120, 1, 1).toImage().pixelColor(0, 0);
            return colourNear(shown, expected, 16);
        },
        3000);
    QVERIFY2(seen, qPrintable(QStringLiteral("%1 on the screen, %2 expected").arg(shown.name(), expected.name())));
    indicator.stopAnimation();
}

void TestKrProgressIndicator::screenshot()
{
    // Over a page, as the classroom-recorder pages use it: dark grey, at the first angle.
    QWidget page;
    page.setGeometry(100, 100, 480, 270);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, kWorkTimeoutMs));
    KrProgressIndicator indicator(&page);
    indicator.setColor(QColor(64, 64, 64));
    indicator.setAnimationDelay(100000);
    indicator.startAnimation();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator, kWorkTimeoutMs));
    QCOMPARE(indicator.size(), page.size());
    QVERIFY(keepScreenshot(&indicator, QStringLiteral("busy_indicator")));
    indicator.stopAnimation();
}

QTEST_MAIN(TestKrProgressIndicator)
#include "test_krprogressindicator.moc"
