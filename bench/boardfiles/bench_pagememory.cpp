// What a page holds in memory, and the largest page an hour of ten-point drawing makes:
//  1. ten fingers draw on a page in ten-point input for some minutes of the page's clock (touch
//     events every 7 ms, so that the board takes a point of each finger every 21 ms, as often as
//     it takes any; every finger always moving, lifting every 8 s): items and points per minute,
//     from the page's record as a save collects it;
//  2. the hour's page (sixty such minutes) written, read back and put on a page: file size, time
//     and the memory the page then holds;
//  3. the cost of an item alone (a page of dots) and of a stroke's point, as the board holds them.
// Each page is read in a process of its own ("hold <file>"), so that one's freed memory does not
// hide the next one's. Prints the figures PageAllowance is set from, and where it stands.
#include "BenchPage.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "PageAllowance.h"
#include "SceneState.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / (1024 * 1024);
}

qint64 pointsOf(const SceneState &s)
{
    qint64 points = 0;
    for (const PathItemGroupState &g : s.pathItemGroups)
        points += 3 * g.segments.size();
    for (const SharpLineItemState &l : s.sharpLineItems)
        points += l.points.size();
    return points + s.pointItems.size() + 2 * s.lineItems.size() + 3 * s.triangleItems.size();
}

int itemsOf(const SceneState &s)
{
    return s.pathItemGroups.size() + s.sharpLineItems.size() + s.pointItems.size() + s.rectShapeItems.size() +
           s.lineItems.size() + s.triangleItems.size() + s.pixmapItems.size() + s.standardPixmapItems.size();
}

// Ten fingers drawing without a pause for the given minutes of the page's clock.
SceneState drawTenPoint(int minutes)
{
    qint64 clock = 0;
    BoardScene page;
    page.setSceneRect(0, 0, 5760, 3240);
    page.setToolPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    page.setInputMode(BoardScene::MultiTouchInput);
    page.setMultiPenMode(BoardScene::TenPointTouch);
    page.setClock([&clock] { return clock; });
    QTouchDevice *device = QTest::createTouchDevice();
    QRandomGenerator rng(11);
    const int fingers = 10;
    QVector<QPointF> pos(fingers);
    auto send = [&](QEvent::Type type, Qt::TouchPointState state) {
        const QVector<QPointF> last = pos;
        if (state == Qt::TouchPointMoved) {
            // A finger keeps moving, turning back at the page's sides.
            for (QPointF &p : pos) {
                p += QPointF(rng.bounded(8.0) + 3, rng.bounded(6.0) - 3);
                if (p.x() > 5700)
                    p.setX(50);
            }
        }
        QTouchEvent e = fingersEvent(device, type, state, pos, last);
        QApplication::sendEvent(&page, &e);
    };
    const int eventMs = 7;
    const int strokeMs = 8000;
    const qint64 end = qint64(minutes) * 60000;
    while (clock < end) {
        for (int f = 0; f < fingers; ++f)
            pos[f] = QPointF(50 + rng.bounded(5000.0), 200 + 300 * f + rng.bounded(50.0));
        send(QEvent::TouchBegin, Qt::TouchPointPressed);
        for (int t = 0; t < strokeMs && clock < end; t += eventMs) {
            clock += eventMs;
            send(QEvent::TouchUpdate, Qt::TouchPointMoved);
        }
        send(QEvent::TouchEnd, Qt::TouchPointReleased);
        QCoreApplication::processEvents();
    }
    SceneState state;
    collectSceneState(&page, &state);
    page.clear();
    return state;
}

// copies of what one span drew, one after the other.
SceneState repeated(const SceneState &span, int copies)
{
    SceneState page = span;
    page.pathItemGroups.clear();
    page.sharpLineItems.clear();
    page.pointItems.clear();
    for (int c = 0; c < copies; ++c) {
        page.pathItemGroups += span.pathItemGroups;
        page.sharpLineItems += span.sharpLineItems;
        page.pointItems += span.pointItems;
    }
    return page;
}

SceneState dots(int count)
{
    SceneState page;
    page.id = 1;
    page.rect = QRectF(0, 0, 5760, 3240);
    QRandomGenerator rng(5);
    for (int i = 0; i < count; ++i) {
        PointItemState dot;
        dot.type = PointItemType;
        dot.pen = QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        dot.point = dot.pos = QPointF(rng.bounded(5760.0), rng.bounded(3240.0));
        page.pointItems.append(dot);
    }
    return page;
}

struct Held
{
    double mb = 0;
    double ms = 0;
};

// The page file read and put on a page in a process of its own.
Held hold(const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("hold"), path});
    Held h;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return h;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    h.mb = fields.value(0).toDouble();
    h.ms = fields.value(1).toDouble();
    return h;
}

int holdMain(const QString &path)
{
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    SceneState state;
    // Read whatever the allowance says: the cost is what is measured here.
    PageAllowance unbounded(std::numeric_limits<qint64>::max());
    if (!readSceneStateFile(path, &state, &unbounded))
        return 1;
    auto *page = new BoardScene;
    page->applySceneState(&state);
    state = SceneState();
    QCoreApplication::processEvents();
    std::printf("%.1f %.1f\n", residentMb() - before, t.nsecsElapsed() / 1e6);
    return 0;
}
} // namespace

// Arguments: the minutes drawn (default 2); "hold <file>" is the child's part.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    if (app.arguments().value(1) == QLatin1String("hold"))
        return holdMain(app.arguments().value(2));
    const int minutes = qMax(1, app.arguments().value(1, QStringLiteral("2")).toInt());

    QElapsedTimer t;
    t.start();
    const SceneState span = drawTenPoint(minutes);
    const double perMinuteItems = double(itemsOf(span)) / minutes;
    const double perMinutePoints = double(pointsOf(span)) / minutes;
    std::printf("Ten fingers drawing without a pause, %d min of the page's clock (%.0f s to draw)\n", minutes,
                t.elapsed() / 1000.0);
    std::printf("  per minute: %.0f items, %.0f points\n", perMinuteItems, perMinutePoints);
    std::fflush(stdout);

    QTemporaryDir dir;
    const QString dotsPath = dir.filePath(QStringLiteral("dots.xml"));
    const int dotCount = 200000;
    const SceneState dotPage = dots(dotCount);
    if (!writeSceneStateFile(&dotPage, dotsPath))
        return 1;
    const Held dotHeld = hold(dotsPath);

    const QString hourPath = dir.filePath(QStringLiteral("hour.xml"));
    SceneState hour = repeated(drawTenPoint(1), 60);
    const int hourItems = itemsOf(hour);
    const qint64 hourPoints = pointsOf(hour);
    if (!writeSceneStateFile(&hour, hourPath))
        return 1;
    hour = SceneState();
    const Held hourHeld = hold(hourPath);

    const double itemBytes = dotHeld.mb * 1024 * 1024 / dotCount;
    const double pointBytes = (hourHeld.mb * 1024 * 1024 - hourItems * itemBytes) / double(hourPoints);
    std::printf("\nAn hour of it on one page: %d items, %lld points, file %.0f MB\n", hourItems,
                static_cast<long long>(hourPoints), QFileInfo(hourPath).size() / 1048576.0);
    std::printf("  read and put on a page: %.1f s, holds %.0f MB\n", hourHeld.ms / 1000, hourHeld.mb);
    std::printf("A page of %d dots: holds %.0f MB (%.0f bytes an item)\n", dotCount, dotHeld.mb, itemBytes);
    std::printf("A stroke's point: %.0f bytes\n", pointBytes);
    const PageAllowance page = PageAllowance::page();
    const qint64 hourCost = hourItems * PageAllowance::itemBytes + hourPoints * PageAllowance::pointBytes;
    std::printf("\nPageAllowance: an item %lld bytes, a point %lld bytes; the hour's page counts %.0f MB; a page "
                "may hold %.0f MB (%.1f hours), a cloud day %.0f MB\n",
                static_cast<long long>(PageAllowance::itemBytes), static_cast<long long>(PageAllowance::pointBytes),
                hourCost / 1048576.0, page.maxBytes() / 1048576.0, double(page.maxBytes()) / hourCost,
                PageAllowance::cloudDay().maxBytes() / 1048576.0);
    return 0;
}
