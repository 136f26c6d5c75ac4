#include "BasicItem.h"
#include "BoardTestHelpers.h"
#include "EraserItem.h"
#include "PathItemGroup.h"
#include "PathLineItem.h"
#include "PointItem.h"
#include "ResizeableEllipseItem.h"
#include "ResizeableLineItem.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "ResizeableStandardPixmapItem.h"
#include "ResizeableTriangleItem.h"
#include "ScreenGeometry.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"

#include <QtTest>

#include <memory>

class TestBoardItems : public QObject
{
    Q_OBJECT
private slots:
    void init() { ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 960, 540)); }
    void cleanupTestCase() { ScreenGeometry::setScreenGeometryOverride(QRect()); }
    void typeNumbers();
    void boundsFollowPenAndScreen_data();
    void boundsFollowPenAndScreen();
    void halfWidthIsHalfThePaintedWidth_data();
    void halfWidthIsHalfThePaintedWidth();
    void sharpLinePieces_data();
    void sharpLinePieces();
    void sharpLineCurveSamples();
    void taperWidths_data();
    void taperWidths();
    void taperMeasuredOnImage_data();
    void taperMeasuredOnImage();
    void paintHandlePixels();
};

void TestBoardItems::typeNumbers()
{
    QCOMPARE(ResizeableStandardPixmapItem().type(), 65537);
    QCOMPARE(ResizeablePixmapItem().type(), 65538);
    QCOMPARE(ResizeableRectItem().type(), 65539);
    QCOMPARE(ResizeableEllipseItem().type(), 65540);
    QCOMPARE(PathLineItem().type(), 65542);
    QCOMPARE(PathItemGroup().type(), 65543);
    QCOMPARE(PointItem().type(), 65544);
    QCOMPARE(SharpLineItem().type(), 65545);
    QCOMPARE(SingleCurvePathItem().type(), 65546);
    QCOMPARE(ResizeableLineItem().type(), 65547);
    QCOMPARE(ResizeableTriangleItem(QPointF(), QPointF(), QPointF()).type(), 65548);
    QCOMPARE(EraserItem().type(), int(QGraphicsItem::UserType));
}

void TestBoardItems::boundsFollowPenAndScreen_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<bool>("noPen");
    QTest::addColumn<double>("h");
    QTest::newRow("960") << 960 << false << 2.0;
    QTest::newRow("1920") << 1920 << false << 4.0;
    QTest::newRow("1920 no pen") << 1920 << true << 0.0;
}

// A pen of width 4: half the painted width is the margin of every drawing item's bounds.
void TestBoardItems::boundsFollowPenAndScreen()
{
    QFETCH(int, screenWidth);
    QFETCH(bool, noPen);
    QFETCH(double, h);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, screenWidth, screenWidth * 9 / 16));
    QPen pen(Qt::red, 4);
    if (noPen)
        pen.setStyle(Qt::NoPen);

    PathLineItem line(QLineF(30, 40, 10, 20));
    line.setPen(pen);
    QCOMPARE(line.boundingRect(), QRectF(10 - h, 20 - h, 20 + 2 * h, 20 + 2 * h));
    QCOMPARE(line.scaledPen().widthF(), 4.0 * screenWidth / 960);

    PointItem point(QPointF(5, 7));
    point.setPen(pen);
    QCOMPARE(point.boundingRect(), QRectF(5 - h, 7 - h, 2 * h, 2 * h));
    if (noPen)
        QVERIFY(point.boundingRect().isEmpty());

    SingleCurvePathItem curve(QPointF(50, 0), QPointF(0, 0), QPointF(100, 0));
    curve.setPen(pen);
    // The quadratic peaks halfway to its control point.
    QCOMPARE(curve.boundingRect(), QRectF(-h, -h, 100 + 2 * h, 0 + 2 * h));

    SharpLineItem sharp;
    sharp.setPen(pen);
    QCOMPARE(sharp.boundingRect(), QRectF(-h, -h, 2 * h, 2 * h));
    // Four points: the curve uses three, the bounds span all four.
    sharp.setPoints({QPointF(0, 0), QPointF(10, 10), QPointF(20, 0), QPointF(100, -50)});
    QCOMPARE(sharp.boundingRect(), QRectF(-h, -50 - h, 100 + 2 * h, 60 + 2 * h));

    EraserItem eraser;
    eraser.setRect(QRectF(1, 2, 3, 4));
    QCOMPARE(eraser.boundingRect(), QRectF(1, 2, 3, 4));
    QCOMPARE(eraser.touchId, -1);
}

void TestBoardItems::halfWidthIsHalfThePaintedWidth_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<double>("penWidth");
    QTest::newRow("3 on 1920") << 1920 << 3.0;
    QTest::newRow("2.6 on 1366") << 1366 << 2.6;
    QTest::newRow("0.7 on 3840") << 3840 << 0.7;
    QTest::newRow("cosmetic") << 1920 << 0.0;
    QTest::newRow("1e-6 on 961: the pen keeps its width") << 961 << 1e-6;
    QTest::newRow("20 on 961") << 961 << 20.0;
    QTest::newRow("no screen") << 0 << 3.0;
}

// The margin of every drawing item's bounds is exactly half the width its pen is painted with.
void TestBoardItems::halfWidthIsHalfThePaintedWidth()
{
    QFETCH(int, screenWidth);
    QFETCH(double, penWidth);
    ScreenGeometry::setScreenGeometryOverride(screenWidth ? QRect(0, 0, screenWidth, screenWidth / 2) : QRect());
    QPen pen(Qt::red);
    pen.setWidthF(penWidth);
    const qreal half = BasicItem::halfPenWidth(pen);
    const qreal painted = BasicItem::scaledPenOf(pen).widthF();
    QVERIFY2(half == painted / 2, qPrintable(QStringLiteral("%1 != %2").arg(half, 0, 'g', 17).arg(painted / 2, 0, 'g', 17)));
}

void TestBoardItems::sharpLinePieces_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<int>("pieces");
    QTest::newRow("none") << QList<QPointF>() << 0;
    QTest::newRow("one") << QList<QPointF>{QPointF(3, 3)} << 0;
    QTest::newRow("two equal") << QList<QPointF>{QPointF(3, 3), QPointF(3, 3)} << 0;
    QTest::newRow("horizontal") << QList<QPointF>{QPointF(0, 0), QPointF(100, 0)} << 20;
    QTest::newRow("awkward length") << QList<QPointF>{QPointF(0.3, 0.7), QPointF(97.1, 13.9)} << 20;
}

void TestBoardItems::sharpLinePieces()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(int, pieces);
    SharpLineItem item;
    item.setPoints(points);
    const QList<QLineF> got = item.pieces();
    QCOMPARE(got.size(), pieces);
    if (pieces == 0)
        return;
    QCOMPARE(got.first().p1(), points.first());
    QCOMPARE(got.last().p2(), points.last());
    const double expected = QLineF(points.first(), points.last()).length() / 20;
    for (const QLineF &piece : got)
        QVERIFY(qAbs(piece.length() - expected) < 1e-6);
}

void TestBoardItems::sharpLineCurveSamples()
{
    SharpLineItem item;
    item.setPoints({QPointF(0, 0), QPointF(100, 0)});
    const QList<QLineF> oldPieces = item.pieces();
    item.setPoints({QPointF(0, 0), QPointF(50, 100), QPointF(100, 0)});
    const QList<QPointF> s = item.curveSamples();
    QCOMPARE(s.size(), 23);
    QCOMPARE(s[0], QPointF(0, 0));
    QCOMPARE(s[1], QPointF(0, 0));
    QCOMPARE(s[11], QPointF(50, 50));
    QCOMPARE(s[21], QPointF(100, 0));
    QCOMPARE(s[22], QPointF(100, 0));
    // The pieces of the two-point list stay as they were, no longer drawn.
    QCOMPARE(item.pieces(), oldPieces);
    QCOMPARE(item.lineWidths().size(), 22);
}

void TestBoardItems::taperWidths_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<double>("penWidth");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::newRow("curve 960") << 960 << 10.0 << 3 << 9.7 << 10 * std::pow(0.97, 22);
    QTest::newRow("pieces 960") << 960 << 10.0 << 2 << 9.7 << 10 * std::pow(0.97, 20);
    QTest::newRow("pieces 1920") << 1920 << 10.0 << 2 << 19.4 << 20 * std::pow(0.97, 20);
    QTest::newRow("floor") << 960 << 1.6 << 2 << 1.552 << 1.5;
    QTest::newRow("thin pen") << 960 << 1.0 << 3 << 1.0 << 1.0;
}

void TestBoardItems::taperWidths()
{
    QFETCH(int, screenWidth);
    QFETCH(double, penWidth);
    QFETCH(int, points);
    QFETCH(double, first);
    QFETCH(double, last);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, screenWidth, 1080));
    SharpLineItem item;
    QPen pen(Qt::white);
    pen.setWidthF(penWidth);
    item.setPen(pen);
    if (points == 3)
        item.setPoints({QPointF(0, 0), QPointF(50, 50), QPointF(100, 0)});
    else
        item.setPoints({QPointF(0, 0), QPointF(100, 0)});
    const QList<qreal> w = item.lineWidths();
    QCOMPARE(w.size(), points == 3 ? 22 : 20);
    QVERIFY2(qAbs(w.first() - first) < 1e-9, qPrintable(QString::number(w.first())));
    QVERIFY2(qAbs(w.last() - last) < 1e-9, qPrintable(QString::number(w.last())));
    if (points == 3 && penWidth == 10.0)
        QVERIFY(qAbs(w[1] - 9.409) < 1e-9);
}

void TestBoardItems::taperMeasuredOnImage_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::newRow("960") << 960;
    QTest::newRow("1920") << 1920;
}

// A horizontal tail of 20 pieces of 20 px: the painted thickness shrinks piece by piece.
void TestBoardItems::taperMeasuredOnImage()
{
    QFETCH(int, screenWidth);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, screenWidth, 1080));
    SharpLineItem item;
    QPen pen(Qt::white, 10);
    pen.setCapStyle(Qt::FlatCap);
    item.setPen(pen);
    item.setPoints({QPointF(20, 40), QPointF(420, 40)});
    const QImage image = boardtest::renderItem(&item, QSize(440, 80));
    const double scale = screenWidth / 960.0;
    const QList<qreal> widths = item.lineWidths();
    for (int piece : {0, 9, 19}) {
        const int x = 20 + piece * 20 + 10;
        const int measured = boardtest::columnCoverage(image, x);
        QVERIFY2(
            qAbs(measured - widths[piece]) <= 1.0,
            qPrintable(QStringLiteral("piece %1: %2 px, expected %3").arg(piece).arg(measured).arg(widths[piece])));
    }
    QVERIFY(qAbs(widths.first() - 9.7 * scale) < 1e-9);
    QVERIFY(boardtest::columnCoverage(image, 30) > boardtest::columnCoverage(image, 410) + 3 * scale);
}

void TestBoardItems::paintHandlePixels()
{
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    BasicItem::paintHandle(&painter, QRectF(0, 0, 30, 30));
    painter.end();
    const QRgb blue = qRgb(0x24, 0x88, 0xCD);
    QCOMPARE(image.pixel(15, 15), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(15, 22), qRgb(255, 255, 255)); // inside the white disc (radius 10)
    QCOMPARE(image.pixel(15, 27), blue);                // the blue ring
    QCOMPARE(image.pixel(2, 15), blue);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // outside the disc
    QCOMPARE(qAlpha(image.pixel(29, 29)), 0);
}

QTEST_MAIN(TestBoardItems)
#include "test_boarditems.moc"
