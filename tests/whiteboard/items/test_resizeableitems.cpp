#include "AppResources.h"
#include "BoardScene.h"
#include "BoardTestHelpers.h"
#include "ItemGeometry.h"
#include "ResizeableEllipseItem.h"
#include "ResizeableLineItem.h"
#include "PictureReader.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "ResizeableStandardPixmapItem.h"
#include "ResizeableTriangleItem.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using boardtest::drag;
using boardtest::rightClick;

class TestResizeableItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppResources::initResources(); }
    void init() { ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 960, 540)); }
    void rectHandles_data();
    void rectHandles();
    void lineAndTriangleGeometry_data();
    void lineAndTriangleGeometry();
    void rightClickTogglesOneSelection();
    void unselectedItemIgnoresLeftPress();
    void rectDrags_data();
    void rectDrags();
    void lineAndTriangleDrags();
    void rotationAngles_data();
    void rotationAngles();
    void rotationAfterReload();
    void deleteButtonFreesItem();
    void pixmapPathForType_data();
    void pixmapPathForType();
    void pictureSniffing_data();
    void pictureSniffing();
    void selectedRectPaintsDecorations();
};

static QPen pen(double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(Qt::red, width);
    p.setStyle(style);
    return p;
}

void TestResizeableItems::rectHandles_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<bool>("noPen");
    QTest::addColumn<double>("h");
    QTest::newRow("960 width 3") << 960 << false << 1.5;
    QTest::newRow("1920 width 3") << 1920 << false << 3.0;
    QTest::newRow("no pen") << 1920 << true << 0.0;
}

void TestResizeableItems::rectHandles()
{
    QFETCH(int, screenWidth);
    QFETCH(bool, noPen);
    QFETCH(double, h);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, screenWidth, 1080));
    ResizeableRectItem item(QRectF(100, 200, 300, 100));
    item.setPen(pen(3, noPen ? Qt::NoPen : Qt::SolidLine));
    using H = ResizeableRectItem;
    const QPointF centres[] = {{100 - h, 250},     {400 + h, 250},     {250, 200 - h},
                               {250, 300 + h},     {100 - h, 200 - h}, {400 + h, 200 - h},
                               {100 - h, 300 + h}, {400 + h, 300 + h}, {250, 200 - h - 46}};
    for (int i = 0; i < H::HandleCount; ++i) {
        const QRectF r = item.handleRect(H::Handle(i));
        QCOMPARE(r.size(), QSizeF(30, 30));
        QCOMPARE(r.center(), centres[i]);
    }
    QCOMPARE(item.deleteButtonRect(), QRectF(250 - 30, 300 + h + 46 - 30, 60, 60));
    QCOMPARE(item.boundingRect(), QRectF(100 - 15 - h, 200 - 61 - h, 300 + 30 + 2 * h, 100 + 61 + 75 + 2 * h));
}

void TestResizeableItems::lineAndTriangleGeometry_data()
{
    QTest::addColumn<bool>("noPen");
    QTest::addColumn<double>("h");
    QTest::newRow("pen 4") << false << 2.0;
    QTest::newRow("no pen") << true << 0.0;
}

void TestResizeableItems::lineAndTriangleGeometry()
{
    QFETCH(bool, noPen);
    QFETCH(double, h);
    ResizeableLineItem line(QLineF(200, 100, 100, 160));
    line.setPen(pen(4, noPen ? Qt::NoPen : Qt::SolidLine));
    QCOMPARE(line.p1HandleRect().center(), QPointF(200, 100));
    QCOMPARE(line.p2HandleRect().center(), QPointF(100, 160));
    QCOMPARE(line.moveHandleRect().center(), QPointF(150, 130));
    QCOMPARE(line.deleteButtonRect(), QRectF(120, 175, 60, 60));
    QCOMPARE(line.boundingRect(), QRectF(100 - 45 - h, 100 - 15 - h, 100 + 90 + 2 * h, 60 + 90 + 2 * h));

    ResizeableTriangleItem tri(QPointF(0, 0), QPointF(100, 0), QPointF(20, 80));
    tri.setPen(pen(4, noPen ? Qt::NoPen : Qt::SolidLine));
    QCOMPARE(tri.handleRect(2).center(), QPointF(20, 80));
    // Centred under the outline, its top edge 15 below the lowest point.
    QCOMPARE(tri.deleteButtonRect(), QRectF(20, 95, 60, 60));
    const double m = 15 + h;
    QCOMPARE(tri.boundingRect(), QRectF(-m, -m, 100 + 2 * m, 80 + 2 * m + 60));
}

void TestResizeableItems::rightClickTogglesOneSelection()
{
    BoardScene scene;
    auto *a = new ResizeableRectItem(QRectF(0, 0, 100, 100));
    auto *b = new ResizeableEllipseItem(QRectF(300, 0, 100, 100));
    scene.addItem(a);
    scene.addItem(b);
    QVERIFY(!(a->flags() & QGraphicsItem::ItemIsSelectable));
    QVERIFY(!scene.isAResizeableItemAtPoint(QPointF(50, 50)));
    rightClick(&scene, QPointF(50, 50));
    QVERIFY(a->isSelected());
    QVERIFY(a->flags() & QGraphicsItem::ItemIsMovable);
    QCOMPARE(scene.resizeableItemAtPoint(QPointF(50, 50)), a);
    rightClick(&scene, QPointF(350, 50));
    QVERIFY(b->isSelected());
    QVERIFY(!a->isSelected());
    QVERIFY(!(a->flags() & (QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable)));
    rightClick(&scene, QPointF(350, 50));
    QVERIFY(!b->isSelected());
    QVERIFY(!scene.isAResizeableItemAtPoint(QPointF(350, 50)));
}

void TestResizeableItems::unselectedItemIgnoresLeftPress()
{
    BoardScene scene;
    auto *a = new ResizeableRectItem(QRectF(0, 0, 100, 100));
    scene.addItem(a);
    drag(&scene, QPointF(50, 50), QPointF(150, 150));
    QCOMPARE(a->pos(), QPointF(0, 0));
    QCOMPARE(a->rect(), QRectF(0, 0, 100, 100));
    QVERIFY(!scene.mouseGrabberItem());
}

void TestResizeableItems::rectDrags_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("pos");
    // Rectangle (100,100)-(300,200), pen width 0 style NoPen: handles on the edges.
    QTest::newRow("right edge") << QPointF(300, 150) << QPointF(350, 170) << QRectF(100, 100, 250, 100) << QPointF();
    QTest::newRow("left edge past right")
        << QPointF(100, 150) << QPointF(400, 150) << QRectF(300, 100, 100, 100) << QPointF();
    QTest::newRow("top edge past bottom")
        << QPointF(200, 100) << QPointF(200, 260) << QRectF(100, 200, 200, 60) << QPointF();
    QTest::newRow("top-left past bottom-right")
        << QPointF(100, 100) << QPointF(350, 260) << QRectF(300, 200, 50, 60) << QPointF();
    QTest::newRow("bottom-right corner") << QPointF(300, 200) << QPointF(250, 180) << QRectF(100, 100, 150, 80)
                                         << QPointF();
    QTest::newRow("move") << QPointF(150, 150) << QPointF(190, 130) << QRectF(100, 100, 200, 100) << QPointF(40, -20);
}

void TestResizeableItems::rectDrags()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRectF, rect);
    QFETCH(QPointF, pos);
    BoardScene scene;
    auto *item = new ResizeableRectItem(QRectF(100, 100, 200, 100));
    item->setPen(pen(2, Qt::NoPen));
    scene.addItem(item);
    item->selectSelf();
    drag(&scene, from, to);
    QCOMPARE(item->rect(), rect);
    QCOMPARE(item->pos(), pos);
    QCOMPARE(item->currentDragMode(), int(ResizeableRectItem::DragIdle));
}

void TestResizeableItems::lineAndTriangleDrags()
{
    BoardScene scene;
    auto *line = new ResizeableLineItem(QLineF(0, 0, 200, 0));
    scene.addItem(line);
    line->selectSelf();
    drag(&scene, QPointF(200, 0), QPointF(220, 40));
    QCOMPARE(line->line(), QLineF(0, 0, 220, 40));
    drag(&scene, QPointF(110, 20), QPointF(130, 50));
    QCOMPARE(line->pos(), QPointF(20, 30));
    // Pressed elsewhere on the line: nothing moves.
    drag(&scene, QPointF(60, 60), QPointF(90, 90));
    QCOMPARE(line->pos(), QPointF(20, 30));
    QCOMPARE(line->line(), QLineF(0, 0, 220, 40));

    // A short line: the middle handle covers the ends and wins.
    auto *shortLine = new ResizeableLineItem(QLineF(500, 500, 510, 500));
    scene.addItem(shortLine);
    shortLine->selectSelf();
    drag(&scene, QPointF(500, 500), QPointF(520, 500));
    QCOMPARE(shortLine->line(), QLineF(500, 500, 510, 500));
    QCOMPARE(shortLine->pos(), QPointF(20, 0));

    auto *tri = new ResizeableTriangleItem(QPointF(1000, 0), QPointF(1200, 0), QPointF(1100, 150));
    scene.addItem(tri);
    tri->selectSelf();
    drag(&scene, QPointF(1100, 150), QPointF(1100, 200));
    QCOMPARE(tri->point3(), QPointF(1100, 200));
    QCOMPARE(tri->deleteButtonRect().top(), 215.0);
    drag(&scene, QPointF(1100, 60), QPointF(1110, 70));
    QCOMPARE(tri->pos(), QPointF(10, 10));
}

void TestResizeableItems::rotationAngles_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("angle");
    // Centre of the rectangle: (200, 150).
    QTest::newRow("straight up") << QPointF(200, 0) << 0.0;
    QTest::newRow("right") << QPointF(400, 150) << 90.0;
    QTest::newRow("below") << QPointF(200, 400) << 180.0;
    QTest::newRow("left") << QPointF(0, 150) << 270.0;
    QTest::newRow("up-right") << QPointF(300, 50) << 45.0;
}

void TestResizeableItems::rotationAngles()
{
    QFETCH(QPointF, to);
    QFETCH(double, angle);
    BoardScene scene;
    auto *item = new ResizeableRectItem(QRectF(100, 100, 200, 100));
    item->setPen(pen(2, Qt::NoPen));
    scene.addItem(item);
    item->selectSelf();
    const QPointF handle = item->handleRect(ResizeableRectItem::Rotate).center();
    QCOMPARE(handle, QPointF(200, 54));
    drag(&scene, handle, to);
    QVERIFY2(qAbs(item->rotation() - angle) < 1e-6, qPrintable(QString::number(item->rotation())));
    QCOMPARE(item->transformOriginPoint(), QPointF(200, 150));
    // The rotate handle now lies on the ray from the centre towards the pointer.
    const QPointF h = item->mapToScene(item->handleRect(ResizeableRectItem::Rotate).center());
    const double ha = ItemGeometry::vectorAngle(QPointF(200, 150), h);
    QVERIFY2(qAbs(ha - angle) < 1e-6 || qAbs(qAbs(ha - angle) - 360) < 1e-6, qPrintable(QString::number(ha)));
}

// A page read back carries the turn in the item transform: dragging the rotate handle
// still puts the handle on the ray towards the pointer.
void TestResizeableItems::rotationAfterReload()
{
    BoardScene scene;
    auto *item = new ResizeableRectItem(QRectF(100, 100, 200, 100));
    item->setPen(pen(2, Qt::NoPen));
    scene.addItem(item);
    QTransform saved;
    saved.translate(200, 150);
    saved.rotate(30);
    saved.translate(-200, -150);
    item->setTransform(saved);
    item->selectSelf();
    const QPointF handle = item->mapToScene(item->handleRect(ResizeableRectItem::Rotate).center());
    QVERIFY(qAbs(ItemGeometry::vectorAngle(QPointF(200, 150), handle) - 30) < 1e-6);
    drag(&scene, handle, QPointF(400, 150));
    const QPointF moved = item->mapToScene(item->handleRect(ResizeableRectItem::Rotate).center());
    QVERIFY2(qAbs(ItemGeometry::vectorAngle(QPointF(200, 150), moved) - 90) < 1e-6,
             qPrintable(QString::number(item->rotation())));
    QVERIFY(qAbs(item->rotation() - 60) < 1e-6);
}

void TestResizeableItems::deleteButtonFreesItem()
{
    BoardScene scene;
    auto *rect = new ResizeableRectItem(QRectF(100, 100, 200, 100));
    rect->setPen(pen(2, Qt::NoPen));
    scene.addItem(rect);
    QPointer<ResizeableRectItem> watch(rect);
    rect->selectSelf();
    const QPointF button = rect->deleteButtonRect().center();
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, button, button);
    QVERIFY(!scene.items().contains(rect));
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, button, button);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watch.isNull());
    QVERIFY(scene.items().isEmpty());

    auto *line = new ResizeableLineItem(QLineF(0, 0, 200, 0));
    scene.addItem(line);
    QPointer<ResizeableLineItem> watchLine(line);
    line->selectSelf();
    const QPointF lineButton = line->deleteButtonRect().center();
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, lineButton, lineButton);
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, lineButton, lineButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watchLine.isNull());
}

void TestResizeableItems::pixmapPathForType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    const QString base = QStringLiteral(":/resources/images/graphic_shape/");
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("999") << 999 << QString();
    QTest::newRow("1000") << 1000 << base + QStringLiteral("math/math_01.png");
    QTest::newRow("1005") << 1005 << base + QStringLiteral("math/math_06.png");
    QTest::newRow("1006") << 1006 << QString();
    QTest::newRow("2000") << 2000 << base + QStringLiteral("physical/physic_01.png");
    QTest::newRow("2024") << 2024 << base + QStringLiteral("physical/physic_25.png");
    QTest::newRow("2025") << 2025 << QString();
    QTest::newRow("3024") << 3024 << base + QStringLiteral("chemical/chemical_25.png");
    QTest::newRow("4004") << 4004 << base + QStringLiteral("biology/biology_05.png");
    QTest::newRow("4005") << 4005 << QString();
    QTest::newRow("5016") << 5016 << base + QStringLiteral("common/common_17.png");
    QTest::newRow("5017") << 5017 << QString();
}

void TestResizeableItems::pixmapPathForType()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QCOMPARE(ResizeableStandardPixmapItem::pixmapPathForType(type), path);
    ResizeableStandardPixmapItem item;
    item.setPixmapType(type);
    QCOMPARE(item.pixmapType(), type);
    // Every number of the table has its picture in the bundle.
    QCOMPARE(item.pixmap().isNull(), path.isEmpty());
}

static QByteArray encoded(const char *format)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void TestResizeableItems::pictureSniffing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("state"); // once decoding ended
    const QByteArray jpeg = encoded("JPG");
    QVERIFY(jpeg.left(20).contains(QByteArray("JFIF\0", 5)));
    // The same JPEG with its JFIF segment marker blanked: its first bytes still name it.
    QByteArray exifOnly = jpeg;
    exifOnly.replace(exifOnly.indexOf("JFIF"), 4, "Exif");
    const int shown = ResizeablePixmapItem::Shown;
    QTest::newRow("png named jpg") << encoded("PNG") << "a.jpg" << QByteArray("png") << shown;
    QTest::newRow("jpeg named png") << jpeg << "b.PNG" << QByteArray("jpeg") << shown;
    QTest::newRow("bmp") << encoded("BMP") << "c.Bmp" << QByteArray("bmp") << shown;
    QTest::newRow("no JFIF marker, odd suffix") << exifOnly << "e.dat" << QByteArray("jpeg") << shown;
    // Its header tells a size, its data is cut: held, and kept for the page, but not shown.
    QTest::newRow("a picture that does not decode")
        << pngHeaderOnly(64, 48) << "h.png" << QByteArray("png") << int(ResizeablePixmapItem::NotShown);
    QTest::newRow("not a picture") << QByteArray("just text, not a picture") << "g.png" << QByteArray()
                                   << int(ResizeablePixmapItem::NoPicture);
    QTest::newRow("empty file") << QByteArray() << "f.png" << QByteArray() << int(ResizeablePixmapItem::NoPicture);
}

// The decoder is the one the picture's first bytes name; the file's bytes are held from the
// moment it is read, and the picture is shown once a worker decoded it.
void TestResizeableItems::pictureSniffing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QByteArray, kind);
    QFETCH(int, state);
    QCOMPARE(PictureReader::kindOf(content), kind);
    QTemporaryDir dir;
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ResizeablePixmapItem item;
    const bool held = state != ResizeablePixmapItem::NoPicture;
    QCOMPARE(item.setPixmapFile(f.fileName()), held);
    QCOMPARE(item.pixmapData(), held ? content : QByteArray());
    QCOMPARE(int(item.pictureState()), held ? int(ResizeablePixmapItem::Decoding) : state);
    QTRY_COMPARE_WITH_TIMEOUT(int(item.pictureState()), state, 30000);
    QCOMPARE(item.pixmap().isNull(), state != ResizeablePixmapItem::Shown);
    if (state == ResizeablePixmapItem::Shown)
        QCOMPARE(item.pixmap().size(), QSize(3, 2));
    QCOMPARE(item.pixmapData(), held ? content : QByteArray());
    QVERIFY(!item.setPixmapFile(dir.filePath(QStringLiteral("missing.png"))));
    QVERIFY(item.pixmap().isNull());
    QVERIFY(item.pixmapData().isEmpty());
}

void TestResizeableItems::selectedRectPaintsDecorations()
{
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    ResizeableRectItem item(QRectF(50, 80, 100, 60));
    item.setPen(pen(3));
    QCOMPARE(item.scaledPen().widthF(), 6.0);
    const QImage plain = boardtest::renderItem(&item, QSize(220, 260));
    const QImage selected = boardtest::renderItem(&item, QSize(220, 260), true);
    const QPoint rotate = item.handleRect(ResizeableRectItem::Rotate).center().toPoint();
    QCOMPARE(qAlpha(plain.pixel(rotate)), 0);
    QCOMPARE(selected.pixel(rotate), qRgb(255, 255, 255));
    const QPoint del = item.deleteButtonRect().center().toPoint();
    QCOMPARE(qAlpha(plain.pixel(del)), 0);
    QCOMPARE(qAlpha(selected.pixel(del)), 255);
}

QTEST_MAIN(TestResizeableItems)
#include "test_resizeableitems.moc"
