#include "AppResources.h"
#include "BasicResizeableItem.h"
#include "BoardFolders.h"
#include "BoardScene.h"
#include "PageAllowance.h"
#include "PageFileNumbers.h"
#include "PageFileReader.h"
#include "PathItemGroup.h"
#include "PathLineItem.h"
#include "PictureReader.h"
#include "PngPicture.h"
#include "PointItem.h"
#include "ResizeableEllipseItem.h"
#include "ResizeableLineItem.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "ResizeableStandardPixmapItem.h"
#include "ResizeableTriangleItem.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "TestSupport.h"

#include <QGraphicsView>
#include <QtTest>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

class TestSceneState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // First: its memory is measured against the process's peak so far.
    void deepNestingRefusedFast();
    void pageFileBeyondItsBytesRefusedUnread_data();
    void pageFileBeyondItsBytesRefusedUnread();
    void goldenXml();
    void emptyPageAttributes();
    void pointsText_data();
    void pointsText();
    void pointsTextNumbersAsQtReadsThem_data();
    void pointsTextNumbersAsQtReadsThem();
    void roundTrip();
    void readerTable_data();
    void readerTable();
    void missingAndUnwritableFiles();
    void pictureSourceReadAgain_data();
    void pictureSourceReadAgain();
    void rectFactoriesByType();
    void applyEmptyState();
    void applyStacksByKind();
    void collectorSkipsUnsavedKinds();
    void unknownBackgroundStyleKept_data();
    void unknownBackgroundStyleKept();
    void absurdItemSkipped_data();
    void absurdItemSkipped();
    void absurdPageFields_data();
    void absurdPageFields();
    void pageShown_data();
    void pageShown();
    void pageBeyondItsLimits_data();
    void pageBeyondItsLimits();
    void pagesReadTogetherShareTheDay();
    void notRegularFilesSkipped();
    void recordsReadPastAreSavedAsFound();
    void filesReadAheadComeInListOrder();
    void readerLeftEarly();

private:
    QString logText() const;
    QScopedPointer<TestAppDir> m_app;
};

void TestSceneState::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

QString TestSceneState::logText() const
{
    return QString::fromUtf8(appLog(m_app->path()));
}

// The CPU time of the calling thread: what painting costs, whatever else the machine runs.
static qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A bounded read or paint takes well under a second of CPU; an unbounded one minutes. The sanitizer
// build runs the same code about three times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static const qint64 kBoundedCpuMs = 3000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
static const qint64 kBoundedCpuMs = 3000;
#else
static const qint64 kBoundedCpuMs = 1000;
#endif
#else
static const qint64 kBoundedCpuMs = 1000;
#endif

static QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

static QPen makePen(const QColor &c, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(c);
    pen.setWidthF(width);
    pen.setStyle(style);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A page record holding one item of every saved kind.
static SceneState goldenState(const QString &picturePath)
{
    SceneState s;
    s.id = 3;
    s.createTime = QDateTime(QDate(2021, 1, 3), QTime(9, 5, 7));
    s.updateTime = QDateTime(QDate(2021, 1, 3), QTime(14, 30, 0));
    s.bgStyle = 2;
    s.bgColor = QColor(16, 32, 48, 128);
    s.rect = QRectF(0, 0, 2880, 1620);
    s.pen = makePen(QColor(255, 255, 255), 2.6);
    s.brush = QBrush(QColor(1, 2, 3), Qt::SolidPattern);
    s.transform = QTransform(1.5, 0, 0, 0, 1.5, 0, -120.25, 0.0000125, 1);

    PathItemGroupState g;
    g.type = 65543;
    g.pen = makePen(QColor(255, 0, 0), 4);
    g.segments = {CurveSegment{QPointF(10, 20), QPointF(30, 40), QPointF(1234.5678, 0.0000125)},
                  CurveSegment{QPointF(30, 40), QPointF(-5.5, 60), QPointF(35, 50)}};
    s.pathItemGroups.append(g);

    SharpLineItemState l;
    l.type = 65545;
    l.pen = makePen(QColor(0, 255, 0), 2);
    l.points = {QPointF(1, 2), QPointF(3, 4), QPointF(5, 6)};
    s.sharpLineItems.append(l);

    StandardPixmapItemState sp;
    sp.type = 65537;
    sp.standardPixmap = 2024;
    sp.rect = QRectF(10, 20, 200, 150);
    sp.pos = QPointF(300, 400);
    sp.transform = QTransform().rotate(30);
    s.standardPixmapItems.append(sp);

    PixmapItemState pix;
    pix.type = 65538;
    pix.filePath = picturePath;
    pix.rect = QRectF(0, 0, 64, 48);
    pix.pos = QPointF(700, 100);
    s.pixmapItems.append(pix);

    RectShapeItemState r;
    r.type = 65539;
    r.rect = QRectF(-50, -25, 100, 50);
    r.pos = QPointF(1000, 500);
    r.pen = makePen(QColor(0, 0, 255), 3, Qt::DashLine);
    s.rectShapeItems.append(r);
    RectShapeItemState e = r;
    e.type = 65540;
    e.brush = QBrush(QColor(9, 9, 9), Qt::Dense4Pattern);
    s.rectShapeItems.append(e);

    ResizeableLineItemState line;
    line.type = 65547;
    line.pos = QPointF(5, 5);
    line.pen = makePen(QColor(255, 255, 0), 5, Qt::DashLine);
    line.line = QLineF(0, 0, 300.25, -40);
    s.lineItems.append(line);

    ResizeableTriangleItemState tri;
    tri.type = 65548;
    tri.pen = makePen(QColor(255, 0, 255), 1);
    tri.brush = QBrush(QColor(0, 128, 128), Qt::SolidPattern);
    tri.p1 = QPointF(0, 0);
    tri.p2 = QPointF(100, 0);
    tri.p3 = QPointF(50, 86.6025);
    s.triangleItems.append(tri);

    PointItemState pt;
    pt.type = 65544;
    pt.pen = makePen(QColor(128, 128, 128), 6);
    pt.point = QPointF(77.5, 88.25);
    pt.pos = QPointF(1, 1);
    s.pointItems.append(pt);
    return s;
}

static const char kGolden[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SceneState id=\"3\" createtime=\"20210103090507\" updatetime=\"20210103143000\" rectL=\"0\" rectR=\"2880\" "
    "rectT=\"0\" rectB=\"1620\" bgcolor=\"#102030\" bgstyle=\"2\" pencolor=\"#ffffff\" penwidth=\"3\" penstyle=\"1\" "
    "brushcolor=\"#010203\" brushstyle=\"1\" m11=\"1.5\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1.5\" m23=\"0\" "
    "m31=\"-120.25\" m32=\"1.25e-05\" m33=\"1\">\n"
    "    <Item itemtype=\"65543\" pencolor=\"#ff0000\" penwidth=\"4\" penstyle=\"1\" brushcolor=\"#000000\" "
    "brushstyle=\"0\" points=\"1234.57 1.25e-05,10 20,30 40,35 50,30 40,-5.5 60,\"/>\n"
    "    <Item itemtype=\"65545\" pencolor=\"#00ff00\" penwidth=\"2\" penstyle=\"1\" brushcolor=\"#000000\" "
    "brushstyle=\"0\" points=\"1 2,3 4,5 6,\"/>\n"
    "    <Item itemtype=\"65537\" standardpixmap=\"2024\" rectL=\"10\" rectR=\"210\" rectT=\"20\" rectB=\"170\" "
    "pointX=\"300\" pointY=\"400\" m11=\"0.866025\" m12=\"0.5\" m13=\"0\" m21=\"-0.5\" m22=\"0.866025\" m23=\"0\" "
    "m31=\"0\" m32=\"0\" m33=\"1\"/>\n"
    "    <Item itemtype=\"65538\" filepath=\"21010303_picture_1.png\" rectL=\"0\" rectR=\"64\" rectT=\"0\" "
    "rectB=\"48\" pointX=\"700\" pointY=\"100\" m11=\"1\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m31=\"0\" "
    "m32=\"0\" m33=\"1\"/>\n"
    "    <Item itemtype=\"65539\" rectL=\"-50\" rectR=\"50\" rectT=\"-25\" rectB=\"25\" pointX=\"1000\" pointY=\"500\" "
    "m11=\"1\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m31=\"0\" m32=\"0\" m33=\"1\" pencolor=\"#0000ff\" "
    "penwidth=\"3\" penstyle=\"2\" brushcolor=\"#000000\" brushstyle=\"0\"/>\n"
    "    <Item itemtype=\"65540\" rectL=\"-50\" rectR=\"50\" rectT=\"-25\" rectB=\"25\" pointX=\"1000\" pointY=\"500\" "
    "m11=\"1\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m31=\"0\" m32=\"0\" m33=\"1\" pencolor=\"#0000ff\" "
    "penwidth=\"3\" penstyle=\"2\" brushcolor=\"#090909\" brushstyle=\"5\"/>\n"
    "    <Item itemtype=\"65547\" pointX=\"5\" pointY=\"5\" m11=\"1\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" "
    "m23=\"0\" m31=\"0\" m32=\"0\" m33=\"1\" pencolor=\"#ffff00\" penwidth=\"5\" penstyle=\"2\" brushcolor=\"#000000\" "
    "brushstyle=\"0\" p1X=\"0\" p1Y=\"0\" p2X=\"300.25\" p2Y=\"-40\"/>\n"
    "    <Item itemtype=\"65548\" pointX=\"0\" pointY=\"0\" m11=\"1\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" "
    "m23=\"0\" m31=\"0\" m32=\"0\" m33=\"1\" pencolor=\"#ff00ff\" penwidth=\"1\" penstyle=\"1\" brushcolor=\"#008080\" "
    "brushstyle=\"1\" points=\"0 0,100 0,50 86.6025,\"/>\n"
    "    <Item itemtype=\"65544\" m11=\"1\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m31=\"0\" m32=\"0\" "
    "m33=\"1\" pencolor=\"#808080\" penwidth=\"6\" penstyle=\"1\" brushcolor=\"#000000\" brushstyle=\"0\" "
    "pointX=\"77.5\" pointY=\"88.25\"/>\n"
    "</SceneState>\n";

// The peak memory of the process so far, in MB.
static qint64 peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A page file of 9.5 million nested elements (28.5 MB, no item) within every bound on bytes: the
// reader refuses it where the nesting passes the bound, with one line, and reads no further.
void TestSceneState::deepNestingRefusedFast()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray open = QByteArray("<a>").repeated(100000);
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"7\">");
        for (int i = 0; i < 95; ++i)
            f.write(open);
        f.write("</SceneState>");
    }
    QVERIFY(QFileInfo(path).size() > 28000000);
    const qint64 peakBefore = peakMemoryMb();
    SceneState s;
    const qint64 start = threadCpuMs();
    QVERIFY(!readSceneStateFile(path, &s));
    const qint64 spent = threadCpuMs() - start;
    QVERIFY2(spent < kBoundedCpuMs / 10, qPrintable(QString::number(spent)));
    QVERIFY2(peakMemoryMb() - peakBefore < 32, qPrintable(QStringLiteral("%1 MB").arg(peakMemoryMb() - peakBefore)));
    QCOMPARE(s.id, 7);
    QVERIFY(s.readInPart);
    const QString line =
        QStringLiteral("parse scene state XML: %1 error:elements nested deeper than 64 levels").arg(path);
    QVERIFY2(logText().contains(line), qPrintable(line));
    // The same where a download looks for the pictures the page names.
    const qint64 namesStart = threadCpuMs();
    QVERIFY(BoardFolders::pictureCopyNames(path).isEmpty());
    QVERIFY2(threadCpuMs() - namesStart < kBoundedCpuMs / 10, qPrintable(QString::number(threadCpuMs() - namesStart)));
}

void TestSceneState::pageFileBeyondItsBytesRefusedUnread_data()
{
    QTest::addColumn<qint64>("bytes"); // the file's size: a page, then a sparse tail
    QTest::addColumn<bool>("read");
    QTest::newRow("at the bound") << PageFileNumbers::MaxFileBytes << true;
    QTest::newRow("a byte beyond") << PageFileNumbers::MaxFileBytes + 1 << false;
    QTest::newRow("four gigabytes") << (qint64(4) << 30) << false;
}

// A page file larger than a page can be is refused from its size, before the reader holds any of
// it (a value or a text is held whole before the page counts it), and stays as it is. Within the
// bound it is read (here up to its sparse tail, which is no XML).
void TestSceneState::pageFileBeyondItsBytesRefusedUnread()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010309.xml"));
    writeBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"7\">\n");
    QVERIFY(QFile::resize(path, bytes));
    const int logStart = logText().size();
    SceneState s;
    QVERIFY(!readSceneStateFile(path, &s));
    QCOMPARE(s.id, read ? 7 : SceneState().id);
    QVERIFY(s.readInPart);
    const QString line = QStringLiteral("page file %1 holds %2 bytes, more than %3: not read")
                             .arg(path)
                             .arg(bytes)
                             .arg(PageFileNumbers::MaxFileBytes);
    QCOMPARE(logText().mid(logStart).contains(line), !read);
    QCOMPARE(QFileInfo(path).size(), bytes);
}

void TestSceneState::goldenXml()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.png"));
    writeBytes(source, pngOf(Qt::blue, QSize(4, 3)));
    QDir().mkpath(dir.filePath(QStringLiteral("day")));
    const QString path = dir.filePath(QStringLiteral("day/21010303.xml"));
    const SceneState state = goldenState(source);
    QVERIFY(writeSceneStateFile(&state, path));
    const QByteArray written = fileBytes(path);
    if (written != QByteArray(kGolden))
        qWarning().noquote() << "written:\n" << written;
    QCOMPARE(written, QByteArray(kGolden));
    // The inserted picture's copy lies beside the page files.
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("day/21010303_picture_1.png"))), fileBytes(source));
}

void TestSceneState::emptyPageAttributes()
{
    QTemporaryDir dir;
    SceneState empty;
    const QString path = dir.filePath(QStringLiteral("e.xml"));
    QVERIFY(writeSceneStateFile(&empty, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    int roots = 0, items = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("SceneState")) {
            ++roots;
            QCOMPARE(xml.attributes().size(), 23);
            QCOMPARE(xml.attributes().value(QLatin1String("createtime")).toString(), QString());
        } else {
            ++items;
        }
    }
    QCOMPARE(roots, 1);
    QCOMPARE(items, 0);
    SceneState back;
    QVERIFY(readSceneStateFile(path, &back));
    QCOMPARE(back.id, -1);
    QVERIFY(back.createTime.isNull());
    QVERIFY(back.pathItemGroups.isEmpty() && back.pointItems.isEmpty() && back.rectShapeItems.isEmpty());
}

void TestSceneState::pointsText_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QList<QPointF>() << QString();
    QTest::newRow("two") << QList<QPointF>{QPointF(1, 2), QPointF(3.5, -4)} << QStringLiteral("1 2,3.5 -4,");
    QTest::newRow("six digits") << QList<QPointF>{QPointF(1234.5678, 0.0000125)} << QStringLiteral("1234.57 1.25e-05,");
}

void TestSceneState::pointsText()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QString, text);
    QCOMPARE(pointsToText(points), text);
    const QList<QPointF> back = pointsFromText(text);
    QCOMPARE(back.size(), points.size());
    for (int i = 0; i < back.size(); ++i)
        QVERIFY(QLineF(back[i], points[i]).length() < 0.01);
    // Doubled blanks and a part without a pair are skipped.
    QCOMPARE(pointsFromText(QStringLiteral("1  2,3 4,5,6 7")), (QList<QPointF>{QPointF(3, 4), QPointF(6, 7)}));
}

void TestSceneState::pointsTextNumbersAsQtReadsThem_data()
{
    QTest::addColumn<QString>("number");
    const char *const numbers[] = {"0",
                                   "-0",
                                   "7",
                                   "-12.5",
                                   "1234.57",
                                   "1.25e-05",
                                   "1e+06",
                                   "2.5E3",
                                   "0.1",
                                   "16777217",
                                   "9007199254740993",
                                   "3.40282e+38",
                                   "3.4028235e38",
                                   "3.5e38",
                                   "-3.5e38",
                                   "1e-40",
                                   "1.4e-45",
                                   "1e-50",
                                   "-1e-50",
                                   "1e-400",
                                   "-1e-400",
                                   "1e400",
                                   "+5",
                                   ".5",
                                   "5.",
                                   "0012",
                                   "00",
                                   "1e",
                                   "1e+",
                                   "-",
                                   "--1",
                                   "0x1A",
                                   "nan",
                                   "inf",
                                   "-inf",
                                   "abc",
                                   "1.2.3",
                                   "1e5.5",
                                   "\t3",
                                   "3\n",
                                   "\u0661\u0662",
                                   "123456789012345678901234567890",
                                   "0.0000000000000000000000000000000000000000001234",
                                   "0.00000000000000000000000000000000000000000012345",
                                   "1234567890123456789012345678901234567890123456789"};
    for (const char *n : numbers)
        QTest::newRow(n) << QString::fromUtf8(n);
}

// Every number of a "points" text is what QString::toFloat makes of it, bit for bit.
void TestSceneState::pointsTextNumbersAsQtReadsThem()
{
    QFETCH(QString, number);
    const QList<QPointF> points = pointsFromText(number + QStringLiteral(" ") + number + QStringLiteral(",1 2"));
    QCOMPARE(points.size(), 2);
    const double expected = double(number.toFloat());
    for (double got : {points[0].x(), points[0].y()}) {
        QVERIFY2((std::isnan(got) && std::isnan(expected)) || std::memcmp(&got, &expected, sizeof got) == 0,
                 qPrintable(QStringLiteral("%1 read as %2, Qt reads %3").arg(number).arg(got).arg(expected)));
    }
    QCOMPARE(points[1], QPointF(1, 2));
}

static bool near(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length() < 1e-3;
}

static bool near(const QTransform &a, const QTransform &b)
{
    const double d[] = {a.m11() - b.m11(), a.m12() - b.m12(), a.m13() - b.m13(), a.m21() - b.m21(), a.m22() - b.m22(),
                        a.m23() - b.m23(), a.m31() - b.m31(), a.m32() - b.m32(), a.m33() - b.m33()};
    for (double v : d) {
        if (qAbs(v) > 1e-3)
            return false;
    }
    return true;
}

// Builds a page with every kind the file keeps, plus kinds it does not.
static void fillPage(BoardScene *scene, const QString &picturePath)
{
    scene->setSceneRect(0, 0, 2880, 1620);
    scene->setId(9);
    scene->setCreateTime(QDateTime(QDate(2021, 1, 3), QTime(9, 0, 0)));
    scene->setUpdateTime(QDateTime(QDate(2021, 1, 3), QTime(10, 0, 0)));
    scene->setBackgroundColor(QColor(20, 60, 40));
    scene->setBackgroundStyle(BaseScene::FourLines);
    scene->setToolPen(makePen(QColor(255, 200, 0), 3));

    auto *group = new PathItemGroup();
    group->setPen(makePen(Qt::white, 4));
    for (int i = 0; i < 3; ++i) {
        auto *c = new SingleCurvePathItem(QPointF(10 * i + 5, 50), QPointF(10 * i, 40), QPointF(10 * i + 10, 45));
        c->setPen(group->pen());
        group->addToGroup(c);
    }
    auto *tail = new SharpLineItem();
    tail->setPen(group->pen());
    tail->setPoints({QPointF(30, 45), QPointF(33, 47), QPointF(36, 44)});
    group->addToGroup(tail);
    scene->addItem(group);

    auto *stamp = new ResizeableStandardPixmapItem();
    stamp->setRect(QRectF(0, 0, 120, 120));
    stamp->setPixmapType(3007);
    scene->addItem(stamp);
    stamp->setPos(400, 300);

    auto *rect = new ResizeableRectItem(QRectF(100, 100, 200, 80));
    rect->setPen(makePen(Qt::cyan, 2));
    scene->addItem(rect);
    rect->setPos(50, 60);
    rect->setTransformOriginPoint(rect->rect().center());
    rect->setRotation(30);

    auto *ellipse = new ResizeableEllipseItem(QRectF(0, 0, 90, 60));
    ellipse->setPen(makePen(Qt::magenta, 5, Qt::DashLine));
    scene->addItem(ellipse);
    ellipse->setPos(800, 800);

    auto *picture = new ResizeablePixmapItem();
    picture->setRect(QRectF(0, 0, 160, 90));
    picture->setPixmapFile(picturePath);
    scene->addItem(picture);
    picture->setPos(1200, 200);
    picture->setTransformOriginPoint(80, 45);
    picture->setRotation(-45);

    auto *line = new ResizeableLineItem(QLineF(0, 0, 250, 25));
    line->setPen(makePen(Qt::yellow, 3, Qt::DashLine));
    scene->addItem(line);
    line->setPos(10, 900);

    auto *tri = new ResizeableTriangleItem(QPointF(0, 0), QPointF(100, 0), QPointF(50, 80));
    tri->setPen(makePen(Qt::green, 2));
    tri->setBrush(QBrush(Qt::darkGreen));
    scene->addItem(tri);
    tri->setPos(1500, 1000);

    auto *dot = new PointItem(QPointF(42.5, 17.25));
    dot->setPen(makePen(Qt::red, 8));
    scene->addItem(dot);

    scene->addItem(new PathLineItem(QLineF(0, 0, 10, 10)));
    scene->addItem(new SingleCurvePathItem(QPointF(1, 1), QPointF(0, 0), QPointF(2, 0)));
}

// collect -> write -> read -> apply -> collect: equal but for the float parsing of numbers;
// rotation and inserted pictures come back.
void TestSceneState::roundTrip()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("photo.png"));
    writeBytes(source, pngOf(Qt::red, QSize(16, 9)));
    BoardScene original;
    fillPage(&original, source);
    QGraphicsView view(&original);
    view.setTransform(QTransform::fromScale(0.5, 0.5));
    original.setBoardView(&view);

    SceneState first;
    collectSceneState(&original, &first);
    QCOMPARE(first.pathItemGroups.size(), 1);
    QCOMPARE(first.pathItemGroups[0].segments.size(), 3);
    QCOMPARE(first.sharpLineItems.size(), 1);
    QCOMPARE(first.pixmapItems.size(), 1);
    QCOMPARE(first.transform, QTransform::fromScale(0.5, 0.5));

    QDir().mkpath(dir.filePath(QStringLiteral("a")));
    QDir().mkpath(dir.filePath(QStringLiteral("b")));
    const QString pathA = dir.filePath(QStringLiteral("a/21010309.xml"));
    QVERIFY(writeSceneStateFile(&first, pathA));
    SceneState read;
    QVERIFY(readSceneStateFile(pathA, &read));

    BoardScene rebuilt;
    rebuilt.applySceneState(&read);
    QVERIFY(!rebuilt.isModified());
    SceneState second;
    collectSceneState(&rebuilt, &second);

    QCOMPARE(second.id, 9);
    QCOMPARE(second.createTime, first.createTime);
    QCOMPARE(second.updateTime, first.updateTime);
    QCOMPARE(second.bgColor, first.bgColor);
    QCOMPARE(second.bgStyle, int(BaseScene::FourLines));
    QCOMPARE(second.rect, first.rect);
    QCOMPARE(second.pen.width(), 3);
    QCOMPARE(second.pen.color(), first.pen.color());
    QCOMPARE(second.transform, QTransform()); // the view's transform is not applied

    QCOMPARE(second.pathItemGroups.size(), 1);
    const auto &g1 = first.pathItemGroups[0], &g2 = second.pathItemGroups[0];
    QCOMPARE(g2.segments.size(), g1.segments.size());
    for (int i = 0; i < g1.segments.size(); ++i) {
        QVERIFY(near(g2.segments[i].start, g1.segments[i].start));
        QVERIFY(near(g2.segments[i].end, g1.segments[i].end));
        QVERIFY(near(g2.segments[i].control, g1.segments[i].control));
    }
    QCOMPARE(second.sharpLineItems.size(), 1);
    QCOMPARE(second.sharpLineItems[0].points, first.sharpLineItems[0].points);
    QCOMPARE(second.standardPixmapItems.size(), 1);
    QCOMPARE(second.standardPixmapItems[0].standardPixmap, 3007);
    QCOMPARE(second.standardPixmapItems[0].pos, QPointF(400, 300));
    QCOMPARE(second.rectShapeItems.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(second.rectShapeItems[i].type, first.rectShapeItems[i].type);
        QCOMPARE(second.rectShapeItems[i].rect, first.rectShapeItems[i].rect);
        QCOMPARE(second.rectShapeItems[i].pos, first.rectShapeItems[i].pos);
        QVERIFY(near(second.rectShapeItems[i].transform, first.rectShapeItems[i].transform));
        QCOMPARE(second.rectShapeItems[i].pen.style(), first.rectShapeItems[i].pen.style());
    }
    QCOMPARE(second.lineItems.size(), 1);
    QCOMPARE(second.lineItems[0].line, QLineF(0, 0, 250, 25));
    QCOMPARE(second.lineItems[0].pos, QPointF(10, 900));
    QCOMPARE(second.triangleItems.size(), 1);
    QCOMPARE(second.triangleItems[0].p3, QPointF(50, 80));
    QCOMPARE(second.pointItems.size(), 1);
    QCOMPARE(second.pointItems[0].point, QPointF(42.5, 17.25));

    // The rotated rectangle and the rotated picture cover the same ground as before.
    auto findType = [](BoardScene &s, int type) {
        for (QGraphicsItem *item : s.items(Qt::AscendingOrder))
            if (item->type() == type)
                return item;
        return static_cast<QGraphicsItem *>(nullptr);
    };
    for (int type : {65539, 65538}) {
        QGraphicsItem *before = findType(original, type);
        QGraphicsItem *after = findType(rebuilt, type);
        QVERIFY(before && after);
        const QPolygonF a = before->mapToScene(before->boundingRect());
        const QPolygonF b = after->mapToScene(after->boundingRect());
        for (int i = 0; i < a.size(); ++i)
            QVERIFY2(near(a[i], b[i]), qPrintable(QStringLiteral("type %1 corner %2").arg(type).arg(i)));
    }
    auto *picture = static_cast<ResizeablePixmapItem *>(findType(rebuilt, 65538));
    QTRY_COMPARE_WITH_TIMEOUT(picture->pixmap().size(), QSize(16, 9), 30000);
    QCOMPARE(picture->rect(), QRectF(0, 0, 160, 90));
    QCOMPARE(QFileInfo(picture->pixmapFilePath()).fileName(), QStringLiteral("21010309_picture_1.png"));

    // A second cycle writes the same bytes: nothing drifts but the view transform,
    // which a rebuilt page does not take over.
    second.transform = first.transform;
    const QString pathB = dir.filePath(QStringLiteral("b/21010309.xml"));
    QVERIFY(writeSceneStateFile(&second, pathB));
    QCOMPARE(fileBytes(pathB), fileBytes(pathA));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("b/21010309_picture_1.png"))), fileBytes(source));

    // A save without the picture drops its stale copy.
    second.pixmapItems.clear();
    QVERIFY(writeSceneStateFile(&second, pathB));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("b/21010309_picture_1.png"))));
}

void TestSceneState::readerTable_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("id");
    // groups, sharp lines, stamps, pictures, rects, lines, triangles, points, records kept unread
    QTest::addColumn<QList<int>>("counts");
    // Whether the file holds more than the record and its kept records.
    QTest::addColumn<bool>("partial");

    const QList<int> none{0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("nested items") << QByteArray(
                                         "<Root><SceneState id=\"4\"><Layer><Item itemtype=\"65544\" pointX=\"1\" "
                                         "pointY=\"2\"/></Layer></SceneState></Root>")
                                  << true << 4 << QList<int>{0, 0, 0, 0, 0, 0, 0, 1, 0} << false;
    QTest::newRow("item outside the page") << QByteArray("<Other><Item itemtype=\"65545\" points=\"1 2,\"/></Other>")
                                           << true << -1 << QList<int>{0, 1, 0, 0, 0, 0, 0, 0, 0} << false;
    QTest::newRow("nested second page overwrites")
        << QByteArray("<SceneState id=\"1\"><SceneState id=\"2\"/></SceneState>") << true << 2 << none << false;
    QTest::newRow("second root") << QByteArray("<SceneState id=\"1\"><Item itemtype=\"65544\"/></SceneState>"
                                               "<SceneState id=\"2\"/>")
                                 << false << 1 << QList<int>{0, 0, 0, 0, 0, 0, 0, 1, 0} << true;
    QTest::newRow("missing attributes")
        << QByteArray("<SceneState><Item itemtype=\"65539\"/><Item itemtype=\"65547\"/></SceneState>") << true << 0
        << QList<int>{0, 0, 0, 0, 1, 1, 0, 0, 0} << false;
    QTest::newRow("unknown or missing types")
        << QByteArray(
               "<SceneState id=\"3\"><Item itemtype=\"65541\"/><Item itemtype=\"65542\"/><Item itemtype=\"65546\"/>"
               "<Item itemtype=\"x\"/><Item/><Item itemtype=\"65538\"/></SceneState>")
        << true << 3 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 6} << false;
    QTest::newRow("picture outside the page folder")
        << QByteArray("<SceneState><Item itemtype=\"65538\" filepath=\"../x.png\"/>"
                      "<Item itemtype=\"65538\" filepath=\"/etc/x.png\"/><Item itemtype=\"65538\" "
                      "filepath=\"ok.png\"/></SceneState>")
        << true << 0 << QList<int>{0, 0, 0, 1, 0, 0, 0, 0, 2} << false;
    QTest::newRow("triangle with 2 points")
        << QByteArray("<SceneState><Item itemtype=\"65548\" points=\"1 1,2 2,\"/></SceneState>") << true << 0
        << QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 0} << false;
    QTest::newRow("triangle with 4 points")
        << QByteArray("<SceneState><Item itemtype=\"65548\" points=\"1 1,2 2,3 3,4 4,\"/></SceneState>") << true << 0
        << QList<int>{0, 0, 0, 0, 0, 0, 1, 0, 0} << false;
    QTest::newRow("group with a partial triple")
        << QByteArray("<SceneState><Item itemtype=\"65543\" points=\"1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,\"/></SceneState>")
        << true << 0 << QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0} << false;
    QTest::newRow("truncated")
        << QByteArray("<?xml version=\"1.0\"?>\n<SceneState id=\"5\">\n<Item itemtype=\"65544\" pointX=\"1\"/>\n"
                      "<Item itemtype=\"655")
        << false << 5 << QList<int>{0, 0, 0, 0, 0, 0, 0, 1, 0} << true;
    // Elements nest at most 64 deep: an item at the deepest level is read, one level more ends the
    // file there.
    const QByteArray point = "<Item itemtype=\"65544\" pointX=\"1\" pointY=\"2\"/>";
    QTest::newRow("item at the deepest level")
        << QByteArray("<a>").repeated(62) + "<SceneState id=\"9\">" + point + "</SceneState>" +
               QByteArray("</a>").repeated(62)
        << true << 9 << QList<int>{0, 0, 0, 0, 0, 0, 0, 1, 0} << false;
    QTest::newRow("item a level deeper")
        << QByteArray("<a>").repeated(63) + "<SceneState id=\"9\">" + point + "</SceneState>" +
               QByteArray("</a>").repeated(63)
        << false << 9 << none << true;
    QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16) << false << -1 << none << true;
    QTest::newRow("empty file") << QByteArray() << false << -1 << none << true;
}

void TestSceneState::readerTable()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, ok);
    QFETCH(int, id);
    QFETCH(QList<int>, counts);
    QFETCH(bool, partial);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.xml"));
    writeBytes(path, xml);
    const int logBefore = logText().count(QStringLiteral("parse scene state XML: ") + path + QStringLiteral(" error:"));
    SceneState s;
    QCOMPARE(readSceneStateFile(path, &s), ok);
    QCOMPARE(s.id, id);
    const QList<int> got{s.pathItemGroups.size(), s.sharpLineItems.size(), s.standardPixmapItems.size(),
                         s.pixmapItems.size(),    s.rectShapeItems.size(), s.lineItems.size(),
                         s.triangleItems.size(),  s.pointItems.size(),     s.keptRecords.size()};
    QCOMPARE(got, counts);
    QCOMPARE(s.readInPart, partial);
    const int logAfter = logText().count(QStringLiteral("parse scene state XML: ") + path + QStringLiteral(" error:"));
    QCOMPARE(logAfter - logBefore, ok ? 0 : 1);

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag.startsWith(QLatin1String("triangle"))) {
        QCOMPARE(s.triangleItems[0].p1, QPointF());
        QCOMPARE(s.triangleItems[0].p3, QPointF());
    } else if (tag == QLatin1String("group with a partial triple")) {
        QCOMPARE(s.pathItemGroups[0].segments.size(), 2);
        QCOMPARE(s.pathItemGroups[0].segments[1].control, QPointF(4, 4));
        QCOMPARE(s.pathItemGroups[0].segments[1].start, QPointF(5, 5));
        QCOMPARE(s.pathItemGroups[0].segments[1].end, QPointF(6, 6));
    } else if (tag == QLatin1String("missing attributes")) {
        QVERIFY(s.createTime.isNull());
        QVERIFY(!s.bgColor.isValid());
        QCOMPARE(s.rect, QRectF(0, 0, 0, 0));
        QVERIFY(!s.rectShapeItems[0].pen.color().isValid());
        QCOMPARE(s.rectShapeItems[0].pen.width(), 0);
        QCOMPARE(s.rectShapeItems[0].pen.capStyle(), Qt::RoundCap);
        QCOMPARE(s.lineItems[0].line, QLineF());
    } else if (tag == QLatin1String("nested items")) {
        QCOMPARE(s.pointItems[0].point, QPointF(1, 2));
        QCOMPARE(s.pointItems[0].pos, QPointF(1, 2));
    } else if (tag == QLatin1String("picture outside the page folder")) {
        QCOMPARE(s.pixmapItems[0].filePath, QDir(dir.path()).filePath(QStringLiteral("ok.png")));
    }
}

void TestSceneState::missingAndUnwritableFiles()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.xml"));
    SceneState s;
    QVERIFY(!readSceneStateFile(missing, &s));
    QVERIFY(logText().contains(QStringLiteral("open file ") + missing + QStringLiteral(" error: ")));
    QCOMPARE(s.id, -1);

    // The parent "folder" is a file: nothing can be written there.
    writeBytes(dir.filePath(QStringLiteral("plain")), "x");
    const QString blocked = dir.filePath(QStringLiteral("plain/page.xml"));
    QVERIFY(!writeSceneStateFile(&s, blocked));
    QVERIFY(logText().contains(QStringLiteral("open file ") + blocked + QStringLiteral(" error: ")));
}

void TestSceneState::pictureSourceReadAgain_data()
{
    QTest::addColumn<QString>("kind"); // what stands where the picture was taken from (placeAt)
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("grownTo"); // the file grown (sparse) to this size, 0 for as it is
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("why"); // of the log line, empty when the copy is written
    const QString bound = QString::number(PictureReader::pagePictureBytes / 1048576.0, 'f', 1);
    QTest::newRow("a FIFO") << "fifo" << QByteArray() << qint64(0) << false << "a FIFO";
    QTest::newRow("a picture of 20000 x 20000")
        << "file" << pngHeaderOnly(20000, 20000) << qint64(0) << false
        << QStringLiteral("20000 x 20000 takes 1525.9 MB decoded, more than %1 MB").arg(bound);
    QTest::newRow("a small picture in a file of 600 MB")
        << "file" << pngHeaderOnly(64, 48) << qint64(600) * 1048576 << false
        << QStringLiteral("the file takes 600.0 MB, more than %1 MB").arg(bound);
    QTest::newRow("a picture through a link the teacher chose")
        << "file" << pngHeaderOnly(64, 48) << qint64(0) << true << QString();
}

// A picture without bytes of its own is copied from its file when the page is saved: only a
// regular file (a link the teacher chose is followed), within the bound the page is read back
// by. What is beyond it is left out of the page with a log line, and the rest of the page is
// saved without waiting.
void TestSceneState::pictureSourceReadAgain()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(qint64, grownTo);
    QFETCH(bool, throughLink);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    const std::unique_ptr<FifoTrap> fifo = placeAt(file, kind, content);
    QVERIFY(QFileInfo::exists(file));
    if (grownTo)
        QVERIFY(QFile::resize(file, grownTo));
    QString source = file;
    if (throughLink) {
        source = dir.filePath(QStringLiteral("chosen.png"));
        QVERIFY(QFile::link(file, source));
    }

    // A page whose picture holds no bytes of its own: the writer copies it from its file.
    SceneState state;
    state.rect = QRectF(0, 0, 2880, 1620);
    PixmapItemState pix;
    pix.type = 65538;
    pix.filePath = source;
    pix.rect = QRectF(0, 0, 64, 48);
    state.pixmapItems.append(pix);
    RectShapeItemState r;
    r.type = 65539;
    r.rect = QRectF(0, 0, 100, 50);
    state.rectShapeItems.append(r);

    QDir().mkpath(dir.filePath(QStringLiteral("page")));
    const QString page = dir.filePath(QStringLiteral("page/21010307.xml"));
    const QString copy = dir.filePath(QStringLiteral("page/21010307_picture_1.png"));
    QVERIFY(writeSceneStateFile(&state, page));
    if (fifo)
        QVERIFY(!fifo->released());
    SceneState read;
    QVERIFY(readSceneStateFile(page, &read));
    QVERIFY(!read.readInPart);
    QCOMPARE(read.rectShapeItems.size(), 1);
    if (why.isEmpty()) {
        QCOMPARE(read.pixmapItems.size(), 1);
        QCOMPARE(fileBytes(copy), content);
    } else {
        QCOMPARE(read.pixmapItems.size(), 0);
        QVERIFY(!QFileInfo::exists(copy));
        const QString line = QStringLiteral("save picture %1 error: %2: %3").arg(copy, source, why);
        QVERIFY2(logText().contains(line), qPrintable(line));
    }
}

void TestSceneState::rectFactoriesByType()
{
    BoardScene scene;
    RectShapeItemState r;
    r.type = 65538;
    r.rect = QRectF(0, 0, 10, 10);
    QVERIFY(!scene.addKindsOfResizeableRectItem(&r));
    QVERIFY(scene.items().isEmpty());
    QCOMPARE(scene.addResizeableRectItem(&r)->type(), 65539);
    r.type = 65540;
    r.pos = QPointF(3, 4);
    r.transform = QTransform::fromTranslate(7, 8);
    ResizeableRectItem *e = scene.addKindsOfResizeableRectItem(&r);
    QCOMPARE(e->type(), 65540);
    QCOMPARE(e->pos(), QPointF(3, 4));
    QCOMPARE(e->transform(), QTransform::fromTranslate(7, 8));
    QCOMPARE(scene.addResizeableEllipseItem(&r)->type(), 65540);
}

void TestSceneState::applyEmptyState()
{
    SceneState s;
    s.id = 12;
    s.createTime = QDateTime(QDate(2020, 12, 15), QTime(8, 0));
    s.updateTime = QDateTime(QDate(2020, 12, 16), QTime(8, 0));
    s.bgColor = QColor(Qt::white);
    s.bgStyle = 1;
    s.rect = QRectF(0, 0, 300, 200);
    s.pen = makePen(Qt::green, 7);
    PathItemGroupState empty;
    empty.type = 65543;
    s.pathItemGroups.append(empty);
    BoardScene scene;
    scene.applySceneState(&s);
    QCOMPARE(scene.id(), 12);
    QCOMPARE(scene.createTime(), s.createTime);
    QCOMPARE(scene.updateTime(), s.updateTime);
    QCOMPARE(scene.backgroundColor(), QColor(Qt::white));
    QCOMPARE(scene.backgroundStyle(), BaseScene::Grid);
    QCOMPARE(scene.sceneRect(), s.rect);
    QCOMPARE(scene.toolPen().widthF(), 7.0);
    QVERIFY(!scene.isModified());
    QCOMPARE(scene.items().size(), 1);
    QCOMPARE(scene.items().first()->type(), 65543);
    QVERIFY(scene.items().first()->childItems().isEmpty());
}

// Kinds are rebuilt one after the other; within a kind the drawing order is kept.
void TestSceneState::applyStacksByKind()
{
    SceneState s;
    PointItemState dot;
    dot.type = 65544;
    dot.point = QPointF(5, 5);
    dot.pos = QPointF(100, 100); // not applied to points
    s.pointItems.append(dot);
    RectShapeItemState r;
    r.type = 65539;
    r.rect = QRectF(0, 0, 50, 50);
    s.rectShapeItems.append(r);
    r.rect = QRectF(10, 10, 50, 50);
    s.rectShapeItems.append(r);
    ResizeableLineItemState l;
    l.type = 65547;
    l.line = QLineF(0, 0, 10, 0);
    l.transform = QTransform::fromScale(2, 2); // not applied to lines
    s.lineItems.append(l);
    BoardScene scene;
    scene.applySceneState(&s);
    const QList<QGraphicsItem *> order = scene.items(Qt::AscendingOrder);
    QCOMPARE(order.size(), 4);
    QCOMPARE(order[0]->type(), 65539);
    QCOMPARE(static_cast<ResizeableRectItem *>(order[0])->rect(), QRectF(0, 0, 50, 50));
    QCOMPARE(static_cast<ResizeableRectItem *>(order[1])->rect(), QRectF(10, 10, 50, 50));
    QCOMPARE(order[2]->type(), 65547);
    QCOMPARE(order[2]->transform(), QTransform());
    QCOMPARE(order[3]->type(), 65544);
    QCOMPARE(order[3]->pos(), QPointF());

    SceneState again;
    collectSceneState(&scene, &again);
    QCOMPARE(again.rectShapeItems[0].rect, QRectF(0, 0, 50, 50));
    QCOMPARE(again.rectShapeItems[1].rect, QRectF(10, 10, 50, 50));
}

void TestSceneState::collectorSkipsUnsavedKinds()
{
    BoardScene scene;
    scene.addItem(new PathLineItem(QLineF(0, 0, 5, 5)));
    scene.addSingleCurvePathItem(QPointF(1, 1), QPointF(0, 0), QPointF(2, 0));
    auto *broken = new ResizeablePixmapItem();
    broken->setPixmapFile(QStringLiteral("/nonexistent/picture.png"));
    scene.addItem(broken);
    SceneState s;
    collectSceneState(&scene, &s);
    QVERIFY(s.pixmapItems.isEmpty());
    QVERIFY(s.pathItemGroups.isEmpty() && s.sharpLineItems.isEmpty());
}

// Ends the test run when the guarded block has spent the given CPU time on its thread (a paint
// that spins inside Qt cannot be stopped any other way), or is still running after eight times as
// long on the wall clock (one that waits). A busy machine stretches the wall clock, not the CPU time.
class Watchdog
{
public:
    Watchdog(const char *what, int seconds)
    {
        clockid_t guarded{};
        pthread_getcpuclockid(pthread_self(), &guarded);
        m_thread = std::thread([this, what, seconds, guarded] {
            const auto cpuMs = [guarded] {
                timespec t{};
                clock_gettime(guarded, &t);
                return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
            };
            const qint64 cpuStart = cpuMs();
            const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(8 * seconds);
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_done.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_finished; })) {
                const bool spun = cpuMs() - cpuStart > qint64(seconds) * 1000;
                if (!spun && std::chrono::steady_clock::now() < wallEnd)
                    continue;
                // Straight out: the test library's handlers would wait for the stuck thread.
                std::fprintf(stderr, "FAIL!  : %s: still running after %d s %s\n", what, spun ? seconds : 8 * seconds,
                             spun ? "of CPU time" : "");
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// A page file of 5760 x 3240 around the given "Item" elements.
static QByteArray pageFile(const QByteArray &items,
                           const QByteArray &page = "rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" "
                                                    "pencolor=\"#000000\" penwidth=\"2\" penstyle=\"1\" "
                                                    "brushcolor=\"#000000\" brushstyle=\"0\" m11=\"1\" m12=\"0\" "
                                                    "m13=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m31=\"0\" m32=\"0\" "
                                                    "m33=\"1\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"7\" createtime=\"20210103090000\" "
           "updatetime=\"20210103091000\" bgcolor=\"#ffffff\" bgstyle=\"0\" " +
           page + ">\n" + items + "</SceneState>\n";
}

// An "Item" element of the type with plain values in every attribute it has; changes
// ("name=value;name=value") replaces or adds attributes.
static QByteArray itemXml(int type, const QByteArray &changes = QByteArray())
{
    const QByteArray identity = "m11=1;m12=0;m13=0;m21=0;m22=1;m23=0;m31=0;m32=0;m33=1";
    const QByteArray pen = "pencolor=#0000ff;penwidth=3;penstyle=2;brushcolor=#000000;brushstyle=0";
    QByteArray base;
    switch (type) {
    case 65537:
        base = "standardpixmap=1001;rectL=0;rectR=120;rectT=0;rectB=120;pointX=400;pointY=300;" + identity;
        break;
    case 65538:
        base = "filepath=p.png;rectL=0;rectR=64;rectT=0;rectB=48;pointX=700;pointY=100;" + identity;
        break;
    case 65539:
    case 65540:
        base = "rectL=-50;rectR=50;rectT=-25;rectB=25;pointX=1000;pointY=500;" + identity + ";" + pen;
        break;
    case 65543:
        base = pen + ";points=10 20,0 0,30 40,";
        break;
    case 65545:
        base = pen + ";points=1 2,3 4,5 6,";
        break;
    case 65547:
        base = "pointX=0;pointY=0;" + identity + ";" + pen + ";p1X=100;p1Y=100;p2X=900;p2Y=500";
        break;
    case 65548:
        base = "pointX=0;pointY=0;" + identity + ";" + pen + ";points=0 0,100 0,50 80,";
        break;
    case 65544:
        base = identity + ";" + pen + ";pointX=77;pointY=88";
        break;
    default:
        base = "pointX=0;pointY=0";
        break;
    }
    QList<QPair<QByteArray, QByteArray>> attributes;
    const QList<QByteArray> all = base.split(';') + (changes.isEmpty() ? QList<QByteArray>() : changes.split(';'));
    for (const QByteArray &pair : all) {
        const int eq = pair.indexOf('=');
        const QByteArray name = pair.left(eq), value = pair.mid(eq + 1);
        bool replaced = false;
        for (auto &a : attributes) {
            if (a.first == name) {
                a.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            attributes.append({name, value});
    }
    QByteArray xml = "    <Item itemtype=\"" + QByteArray::number(type) + "\"";
    for (const auto &a : attributes)
        xml += " " + a.first + "=\"" + a.second + "\"";
    return xml + "/>\n";
}

static QByteArray manyPoints(int count, const QByteArray &point = "1 1,")
{
    return "points=" + point.repeated(count);
}

void TestSceneState::absurdItemSkipped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("reason");
    const QString coordinate = QStringLiteral("coordinate out of range");
    const QString transform = QStringLiteral("transform out of range");
    QTest::newRow("dashed line end 3.4e38") << 65547 << QByteArray("p2X=3.4e38") << coordinate;
    QTest::newRow("line end inf") << 65547 << QByteArray("p2Y=inf") << coordinate;
    QTest::newRow("line end -inf") << 65547 << QByteArray("p1X=-inf") << coordinate;
    QTest::newRow("line position nan") << 65547 << QByteArray("pointX=nan") << coordinate;
    QTest::newRow("line end 1e7") << 65547 << QByteArray("p1Y=1e7") << coordinate;
    QTest::newRow("rect -1e300") << 65539 << QByteArray("rectL=-1e300") << coordinate;
    QTest::newRow("ellipse 2e7 wide") << 65540 << QByteArray("rectR=2e7") << coordinate;
    QTest::newRow("ellipse position inf") << 65540 << QByteArray("pointY=inf") << coordinate;
    QTest::newRow("stamp rect 1e30") << 65537 << QByteArray("rectB=1e30") << coordinate;
    QTest::newRow("stamp position nan") << 65537 << QByteArray("pointX=nan") << coordinate;
    QTest::newRow("picture rect nan") << 65538 << QByteArray("rectR=nan") << coordinate;
    QTest::newRow("picture turned by 1e20") << 65538 << QByteArray("m12=1e20") << transform;
    const QString penWidth = QStringLiteral("pen width out of range");
    QTest::newRow("pen width 100000") << 65539 << QByteArray("penwidth=100000") << penWidth;
    QTest::newRow("pen width -5") << 65547 << QByteArray("penwidth=-5") << penWidth;
    QTest::newRow("pen style 99") << 65548 << QByteArray("penstyle=99") << QStringLiteral("pen style out of range");
    QTest::newRow("brush style 24") << 65548 << QByteArray("brushstyle=24")
                                    << QStringLiteral("brush style out of range");
    QTest::newRow("transform entry 1e30") << 65539 << QByteArray("m11=1e30") << transform;
    QTest::newRow("transform entry nan") << 65540 << QByteArray("m22=nan") << transform;
    QTest::newRow("transform shift 1e9") << 65537 << QByteArray("m31=1e9") << transform;
    QTest::newRow("transform projective") << 65547 << QByteArray("m13=0.01") << transform;
    QTest::newRow("transform m33 0") << 65548 << QByteArray("m33=0") << transform;
    QTest::newRow("stroke point 3.4e38") << 65543 << QByteArray("points=1 1,2 2,3.4e38 3,") << coordinate;
    QTest::newRow("stroke point nan") << 65543 << QByteArray("points=1 1,nan 2,3 3,") << coordinate;
    QTest::newRow("sharp line point inf") << 65545 << QByteArray("points=1 1,2 inf,3 3,") << coordinate;
    QTest::newRow("sharp line of 15001 points") << 65545 << manyPoints(15001) << QStringLiteral("too many points");
    QTest::newRow("triangle corner -1e300") << 65548 << QByteArray("points=0 0,-1e300 0,50 80,") << coordinate;
    QTest::newRow("point at 1e20") << 65544 << QByteArray("pointX=1e20") << coordinate;
    const QString outside = QStringLiteral("picture name outside the page's folder");
    QTest::newRow("picture name climbs out") << 65538 << QByteArray("filepath=../x.png") << outside;
    QTest::newRow("picture by full path") << 65538 << QByteArray("filepath=/etc/x.png") << outside;
    QTest::newRow("picture without a name") << 65538 << QByteArray("filepath=") << outside;
    const QString unknown = QStringLiteral("unknown item type");
    QTest::newRow("type of no item") << 65541 << QByteArray() << unknown;
    QTest::newRow("curve segment alone") << 65546 << QByteArray() << unknown;
    QTest::newRow("type 0") << 0 << QByteArray() << unknown;
}

// The bad item is left out with one log line naming the file and the item; the page keeps the
// items around it.
void TestSceneState::absurdItemSkipped()
{
    QFETCH(int, type);
    QFETCH(QByteArray, changes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    writeBytes(path, pageFile(itemXml(65547) + itemXml(type, changes) + itemXml(65539)));
    const QString pageLines = QStringLiteral("page file ") + path + QLatin1Char(':');
    const int before = logText().count(pageLines);

    SceneState s;
    const qint64 start = threadCpuMs();
    QVERIFY(readSceneStateFile(path, &s));
    const qint64 spent = threadCpuMs() - start;
    QVERIFY2(spent < kBoundedCpuMs, qPrintable(QString::number(spent)));

    QCOMPARE(s.id, 7);
    QCOMPARE(s.rect, QRectF(0, 0, 5760, 3240));
    QCOMPARE(s.lineItems.size(), 1);
    QCOMPARE(s.lineItems[0].line, QLineF(100, 100, 900, 500));
    QCOMPARE(s.rectShapeItems.size(), 1);
    QCOMPARE(s.rectShapeItems[0].type, 65539);
    QCOMPARE(s.rectShapeItems[0].rect, QRectF(-50, -25, 100, 50));
    QVERIFY(s.pathItemGroups.isEmpty() && s.sharpLineItems.isEmpty() && s.standardPixmapItems.isEmpty() &&
            s.pixmapItems.isEmpty() && s.triangleItems.isEmpty() && s.pointItems.isEmpty());
    // The item is kept as it was found, and written back so when the page is saved.
    QVERIFY(!s.readInPart);
    QCOMPARE(s.keptRecords.size(), 1);
    QCOMPARE(s.keptRecords[0].attributes.first(), qMakePair(QStringLiteral("itemtype"), QString::number(type)));
    const QString saved = dir.filePath(QStringLiteral("21010308.xml"));
    QVERIFY(writeSceneStateFile(&s, saved));
    const QByteArray item = itemXml(type, changes).trimmed();
    QVERIFY2(fileBytes(saved).contains(item), fileBytes(saved).constData());

    const QString log = logText();
    QCOMPARE(log.count(pageLines) - before, 1);
    const QString line = QStringLiteral("page file %1: item 2 (type %2) skipped: %3").arg(path).arg(type).arg(reason);
    QVERIFY2(log.contains(line), qPrintable(line));
}

void TestSceneState::absurdPageFields_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("fields");
    const QByteArray pen =
        "pencolor=\"#000000\" penwidth=\"2\" penstyle=\"1\" brushcolor=\"#000000\" brushstyle=\"0\" ";
    const QByteArray rect = "rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" ";
    const QByteArray identity =
        "m11=\"1\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m31=\"0\" m32=\"0\" m33=\"1\"";
    QTest::newRow("rect 3.4e38 wide") << "rectL=\"0\" rectR=\"3.4e38\" rectT=\"0\" rectB=\"3240\" " + pen + identity
                                      << QStringLiteral("rect");
    QTest::newRow("rect nan") << "rectL=\"nan\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" " + pen + identity
                              << QStringLiteral("rect");
    QTest::newRow("rect 100000 high") << "rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"100000\" " + pen + identity
                                      << QStringLiteral("rect");
    QTest::newRow("pen and view transform")
        << rect + "pencolor=\"#000000\" penwidth=\"5000\" penstyle=\"1\" brushcolor=\"#000000\" brushstyle=\"0\" "
                  "m11=\"inf\" m12=\"0\" m13=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m31=\"0\" m32=\"0\" m33=\"1\""
        << QStringLiteral("pen, transform");
    QTest::newRow("brush style") << rect +
                                        "pencolor=\"#000000\" penwidth=\"2\" penstyle=\"1\" brushcolor=\"#000000\" "
                                        "brushstyle=\"-1\" " +
                                        identity
                                 << QStringLiteral("brush");
}

// Page fields out of bounds keep their defaults (the rectangle a new page's), with one log line;
// the items still load.
void TestSceneState::absurdPageFields()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, fields);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    writeBytes(path, pageFile(itemXml(65547), page));
    const QString pageLines = QStringLiteral("page file ") + path + QLatin1Char(':');
    const int before = logText().count(pageLines);
    SceneState s;
    QVERIFY(readSceneStateFile(path, &s));
    QCOMPARE(s.id, 7);
    QCOMPARE(s.lineItems.size(), 1);
    if (fields.contains(QLatin1String("rect")))
        QCOMPARE(s.rect, QRectF(0, 0, 1920 * 3, 1080 * 3));
    else
        QCOMPARE(s.rect, QRectF(0, 0, 5760, 3240));
    if (fields.contains(QLatin1String("pen")))
        QCOMPARE(s.pen, sceneStateDefaultPen());
    else
        QCOMPARE(s.pen.width(), 2);
    if (fields.contains(QLatin1String("transform")))
        QCOMPARE(s.transform, QTransform());
    if (fields.contains(QLatin1String("brush")))
        QCOMPARE(s.brush, QBrush());
    const QString log = logText();
    QCOMPARE(log.count(pageLines) - before, 1);
    const QString line = QStringLiteral("page file %1: page %2 out of range: default used").arg(path, fields);
    QVERIFY2(log.contains(line), qPrintable(line));
}

void TestSceneState::unknownBackgroundStyleKept_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("newer style") << 31;
    QTest::newRow("negative") << -1;
    QTest::newRow("largest") << 2147483647;
}

// A background style this version does not know (a newer version's page) shows the plain
// colour and is written back as it was.
void TestSceneState::unknownBackgroundStyleKept()
{
    QFETCH(int, style);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    QByteArray page = pageFile(itemXml(65547));
    page.replace("bgstyle=\"0\"", "bgstyle=\"" + QByteArray::number(style) + "\"");
    writeBytes(path, page);
    SceneState s;
    QVERIFY(readSceneStateFile(path, &s));
    QCOMPARE(s.bgStyle, style);
    BoardScene scene;
    scene.applySceneState(&s);
    QCOMPARE(int(scene.backgroundStyle()), style);
    QImage image(64, 36, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    scene.render(&painter);
    painter.end();
    SceneState back;
    collectSceneState(&scene, &back);
    QCOMPARE(back.bgStyle, style);
}

void TestSceneState::pageShown_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<bool>("kept");
    // Absurd ends: each one hangs the dash stroker once the page is shown.
    QTest::newRow("dashed line to 3.4e38") << 65547 << QByteArray("p1X=100;p1Y=100;p2X=3.4e38;p2Y=200") << false;
    QTest::newRow("dashed rect to 3.4e38")
        << 65539 << QByteArray("rectL=100;rectT=100;rectR=3.4e38;rectB=3.4e38;pointX=0;pointY=0") << false;
    QTest::newRow("dashed ellipse to 3.4e38")
        << 65540 << QByteArray("rectL=-3.4e38;rectT=-3.4e38;rectR=3.4e38;rectB=3.4e38;pointX=0;pointY=0") << false;
    QTest::newRow("dashed triangle to 3.4e38") << 65548 << QByteArray("points=100 100,3.4e38 100,100 3.4e38,") << false;
    QTest::newRow("dashed stroke to 3.4e38") << 65543 << QByteArray("points=3.4e38 100,100 100,100 3.4e38,") << false;
    // At the bounds: kept, and painted at once at every zoom.
    const QByteArray wide = "rectL=-1000000;rectT=-1000000;rectR=1000000;rectB=1000000;pointX=0;pointY=0";
    QTest::newRow("dashed line at the bound, widest pen")
        << 65547 << QByteArray("p1X=-1000000;p1Y=100;p2X=1000000;p2Y=-1000000;penwidth=100") << true;
    QTest::newRow("dash-dot line at the bound, thin pen")
        << 65547 << QByteArray("p1X=-1000000;p1Y=1000000;p2X=1000000;p2Y=-1000000;penwidth=1;penstyle=4") << true;
    QTest::newRow("dotted line at the bound, cosmetic pen")
        << 65547 << QByteArray("p1X=100;p1Y=100;p2X=1000000;p2Y=999000;penwidth=0;penstyle=3") << true;
    QTest::newRow("dashed rect at the bound") << 65539 << wide + ";penwidth=1" << true;
    QTest::newRow("dashed ellipse at the bound") << 65540 << wide + ";penwidth=1;penstyle=5" << true;
    QTest::newRow("dashed ellipse at the bound, widest pen") << 65540 << wide + ";penwidth=100" << true;
    QTest::newRow("turned and scaled rect at the bound")
        << 65539 << wide + ";pointX=1000000;pointY=-1000000;m11=16;m12=-16;m21=16;m22=16;m31=-1000000;m32=1000000"
        << true;
    QTest::newRow("dashed triangle at the bound")
        << 65548 << QByteArray("points=-1000000 -1000000,1000000 100,100 1000000,;penwidth=1;brushstyle=1") << true;
    QTest::newRow("dashed stroke at the bound")
        << 65543 << QByteArray("points=1000000 -1000000,-1000000 1000000,1000000 1000000,;penwidth=1") << true;
    QTest::newRow("dashed stroke of the most points")
        << 65543 << manyPoints(15000 / 3, "1000000 0,-1000000 0,0 1000000,") << true;
    QTest::newRow("sharp line at the bound")
        << 65545 << QByteArray("points=-1000000 -1000000,1000000 1000000,;penwidth=100") << true;
    QTest::newRow("stamp at the bound") << 65537 << wide << true;
}

// The page applied to a board page in a view: painted within a second at the zoom limits, also
// with the shape selected (dashed frame); the page picture too. A point item stands beside it.
void TestSceneState::pageShown()
{
    QFETCH(int, type);
    QFETCH(QByteArray, changes);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    writeBytes(path, pageFile(itemXml(type, changes) + itemXml(65544)));
    SceneState s;
    QVERIFY(readSceneStateFile(path, &s));

    BoardScene scene;
    scene.applySceneState(&s);
    QList<QGraphicsItem *> top;
    for (QGraphicsItem *item : scene.items()) {
        if (!item->parentItem())
            top.append(item);
    }

    QGraphicsView view(&scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.resize(1920, 1080);
    scene.setBoardView(&view);
    // Showing the view paints it.
    Watchdog watchdog(QTest::currentDataTag(), 15);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The pinch zoom keeps the page at least as wide as the view and stops at ten times.
    const QRectF page = scene.sceneRect();
    const double minZoom = view.viewport()->width() / page.width();
    for (bool selected : {false, true}) {
        for (QGraphicsItem *item : top) {
            if (auto *shape = dynamic_cast<BasicResizeableItem *>(item))
                selected ? shape->selectSelf() : shape->cancelSelectSelf();
        }
        for (double zoom : {minZoom, 1.0, 10.0}) {
            for (const QPointF &centre : {QPointF(100, 100), page.center(), page.bottomRight()}) {
                view.setTransform(QTransform::fromScale(zoom, zoom));
                view.centerOn(centre);
                const qint64 start = threadCpuMs();
                view.viewport()->repaint();
                const qint64 spent = threadCpuMs() - start;
                QVERIFY2(spent < kBoundedCpuMs, qPrintable(QStringLiteral("zoom %1 at (%2, %3): %4 ms")
                                                               .arg(zoom)
                                                               .arg(centre.x())
                                                               .arg(centre.y())
                                                               .arg(spent)));
            }
        }
    }
    // The page picture is the page at a third of its size.
    QImage picture((page.size() / 3).toSize(), QImage::Format_ARGB32_Premultiplied);
    const qint64 start = threadCpuMs();
    {
        QPainter painter(&picture);
        scene.render(&painter, QRectF(), page);
    }
    const qint64 spent = threadCpuMs() - start;
    QVERIFY2(spent < kBoundedCpuMs, qPrintable(QString::number(spent)));
    // Checked last: before the bounds, the absurd rows end on the watchdog above.
    QCOMPARE(top.size(), kept ? 2 : 1);
}

// Records of a read state.
static int records(const SceneState &s)
{
    return s.pixmapItems.size() + s.standardPixmapItems.size() + s.rectShapeItems.size() + s.lineItems.size() +
           s.triangleItems.size() + s.pathItemGroups.size() + s.sharpLineItems.size() + s.pointItems.size();
}

// A picture copy of the page 21010307 in dir whose header tells the size (a few hundred bytes).
static void writePictureCopy(const QTemporaryDir &dir, int n, const QSize &size)
{
    writeBytes(dir.filePath(QStringLiteral("21010307_picture_%1.png").arg(n)),
               pngHeaderOnly(size.width(), size.height()));
}

static QByteArray pictureItems(int first, int count)
{
    QByteArray items;
    for (int n = first; n < first + count; ++n)
        items += itemXml(65538, "filepath=21010307_picture_" + QByteArray::number(n) + ".png");
    return items;
}

// A 108-megapixel photo: 414 MiB decoded, within a picture's bound; nine of them hold 3.6 GiB.
static const QSize kPhoto(12032, 9024);

void TestSceneState::pageBeyondItsLimits_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QVector<QSize>>("pictures"); // the copies 1, 2, ... beside the page
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("skippedFrom"); // the first item skipped, 0 for none
    QTest::addColumn<QString>("reason");  // of the one item skipped alone
    const QByteArray stroke = itemXml(65543, manyPoints(15000));
    QTest::newRow("40 strokes of 15,000 points ahead of 3 strokes")
        << stroke.repeated(40) + itemXml(65543).repeated(3) << QVector<QSize>() << 43 << 0 << QString();
    QTest::newRow("a stroke of 30,000 points (3.5 minutes without a lift)")
        << itemXml(65543, manyPoints(30000)) << QVector<QSize>() << 1 << 0 << QString();
    QTest::newRow("50,001 shapes") << itemXml(65539).repeated(50001) << QVector<QSize>() << 50001 << 0 << QString();
    QTest::newRow("nine photos and a stroke")
        << pictureItems(1, 9) + itemXml(65543) << QVector<QSize>(9, kPhoto) << 10 << 0 << QString();
    QTest::newRow("a tenth photo beyond, then a stroke")
        << pictureItems(1, 10) + itemXml(65543) << QVector<QSize>(10, kPhoto) << 9 << 10 << QString();
    QTest::newRow("a picture of 20000 x 20000, then a stroke")
        << pictureItems(1, 1) + itemXml(65543) << QVector<QSize>{QSize(20000, 20000)} << 1 << 0
        << QStringLiteral("picture 21010307_picture_1.png: 20000 x 20000 takes 1525.9 MB decoded, more than 512.0 MB");
    QTest::newRow("a picture whose header tells no size")
        << pictureItems(1, 1) + itemXml(65543) << QVector<QSize>{QSize()} << 1 << 0
        << QStringLiteral("picture 21010307_picture_1.png: ");
}

// Items are taken in file order while what they hold (a picture's decoded size, from its
// header) fits the page's allowance; the rest is left out with one line. What a long stroke or
// many items drawn at the board hold is read back whole.
void TestSceneState::pageBeyondItsLimits()
{
    QFETCH(QByteArray, items);
    QFETCH(QVector<QSize>, pictures);
    QFETCH(int, kept);
    QFETCH(int, skippedFrom);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    writeBytes(path, pageFile(items));
    for (int n = 0; n < pictures.size(); ++n) {
        if (pictures[n].isValid())
            writePictureCopy(dir, n + 1, pictures[n]);
        else
            writeBytes(dir.filePath(QStringLiteral("21010307_picture_%1.png").arg(n + 1)), "not a picture");
    }
    const QString pageLines = QStringLiteral("page file ") + path + QLatin1Char(':');
    const int before = logText().count(pageLines);

    SceneState s;
    QVERIFY(readSceneStateFile(path, &s));
    QCOMPARE(records(s), kept);
    QCOMPARE(s.id, 7);
    // A picture the page does not take is kept as it was found; what lies beyond is not read.
    QCOMPARE(s.keptRecords.size(), reason.isEmpty() ? 0 : 1);
    QCOMPARE(s.readInPart, skippedFrom != 0);
    const QString log = logText();
    QCOMPARE(log.count(pageLines) - before, skippedFrom || !reason.isEmpty() ? 1 : 0);
    if (skippedFrom) {
        const QString line =
            QStringLiteral("page file %1: beyond the page's limits (4096 MB held): items from item %2 on skipped")
                .arg(path)
                .arg(skippedFrom);
        QVERIFY2(log.contains(line), qPrintable(line));
    }
    if (!reason.isEmpty()) {
        const QString line = QStringLiteral("page file %1: item 1 (type 65538) skipped: %2").arg(path, reason);
        QVERIFY2(log.contains(line), qPrintable(line));
    }
}

// The pages of a cloud day are read against one allowance: nineteen photos fill it, the third
// page keeps one of its nine and the fourth none.
void TestSceneState::pagesReadTogetherShareTheDay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    writeBytes(path, pageFile(pictureItems(1, 9)));
    for (int n = 1; n <= 9; ++n)
        writePictureCopy(dir, n, kPhoto);
    PageAllowance day = PageAllowance::cloudDay();
    QList<int> kept;
    QList<bool> partial;
    for (int page = 0; page < 4; ++page) {
        SceneState s;
        QVERIFY(readSceneStateFile(path, &s, &day));
        kept << records(s);
        partial << s.readInPart;
    }
    QCOMPARE(kept, (QList<int>{9, 9, 1, 0}));
    QCOMPARE(partial, (QList<bool>{false, false, true, true}));
    // The files of a local day, read ahead on worker threads, share the day's allowance the same way.
    PageAllowance local(PageAllowance::dayBytes);
    PageFileReader files(QStringList{path, path, path, path}, &local);
    for (int page = 0; page < 4; ++page) {
        SceneState s;
        QVERIFY(files.take(page, &s));
        QCOMPARE(records(s), kept.at(page));
        QCOMPARE(s.readInPart, partial.at(page));
    }
    const QString line = QStringLiteral("page file %1: beyond what the pages read with it may hold (8192 MB held): "
                                        "items from item 2 on skipped")
                             .arg(path);
    QVERIFY2(logText().contains(line), qPrintable(line));
    // A page read on its own is not held back by them.
    SceneState alone;
    QVERIFY(readSceneStateFile(path, &alone));
    QCOMPARE(records(alone), 9);
    QVERIFY(!alone.readInPart);
}

// What stands in the place of a page or of its picture is read only when it is a regular file:
// the reader never waits for a FIFO's writer. A picture copy that is not a file is left out
// with a log line and costs the page nothing (the page is whole without it).
void TestSceneState::notRegularFilesSkipped()
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("21010308.xml"));
    {
        FifoTrap fifo(page);
        QVERIFY(fifo.made());
        SceneState s;
        QVERIFY(!readSceneStateFile(page, &s));
        QVERIFY(!fifo.released());
        const QString line = QStringLiteral("open file %1 error: a FIFO").arg(page);
        QVERIFY2(logText().contains(line), qPrintable(line));
    }

    const QString path = dir.filePath(QStringLiteral("21010307.xml"));
    writeBytes(path, pageFile(pictureItems(1, 2) + itemXml(65543)));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("21010307_picture_2.png"))));
    FifoTrap fifo(dir.filePath(QStringLiteral("21010307_picture_1.png")));
    QVERIFY(fifo.made());
    SceneState s;
    QVERIFY(readSceneStateFile(path, &s));
    BoardScene scene;
    scene.applySceneState(&s);
    QVERIFY(!fifo.released());
    QCOMPARE(s.pixmapItems.size(), 1);
    QCOMPARE(s.pixmapItems[0].filePath, dir.filePath(QStringLiteral("21010307_picture_2.png")));
    QCOMPARE(s.pathItemGroups.size(), 1);
    QVERIFY(!s.readInPart);
    // Its record is kept, though nothing of it could be shown: the page is not shown in part.
    QCOMPARE(s.keptRecords.size(), 1);
    QVERIFY(!s.keptRecords[0].hidesContent);
    QVERIFY(!scene.readInPart());
    const QString line =
        QStringLiteral("page file %1: item 1 (type 65538) skipped: picture 21010307_picture_1.png: a FIFO").arg(path);
    QVERIFY2(logText().contains(line), qPrintable(line));
}

// A page with records of kinds the board reads past (an old line and a loose curve segment) and a
// picture whose copy does not decode, drawn on and saved twice through the page's own save: the
// records stay as they were found, the copy they name stays, and the stroke is saved beside them.
void TestSceneState::recordsReadPastAreSavedAsFound()
{
    const QDir day = BaseScene::getContentDirByDate(QDate(2021, 1, 3));
    const QString path = day.filePath(QStringLiteral("21010307.xml"));
    const QByteArray oldLine = itemXml(65542, "pencolor=#ff0000;penwidth=4;points=1 2,3 4,");
    const QByteArray looseCurve = itemXml(65546, "points=5 6,7 8,9 10,;note=an older kind");
    const QByteArray broken = itemXml(65538, "filepath=21010307_picture_1.png");
    writeBytes(path, pageFile(oldLine + itemXml(65543) + looseCurve + broken +
                              itemXml(65538, "filepath=21010307_picture_2.png;pointX=900")));
    const QByteArray brokenCopy = pngHeaderOnly(64, 48);
    writeBytes(day.filePath(QStringLiteral("21010307_picture_1.png")), brokenCopy);
    writeBytes(day.filePath(QStringLiteral("21010307_picture_2.png")), pngOf(Qt::green, QSize(64, 48)));

    SceneState read;
    QVERIFY(readSceneStateFile(path, &read));
    QVERIFY(!read.readInPart);
    BoardScene scene;
    scene.applySceneState(&read);
    QVERIFY(scene.readInPart());
    QVERIFY(!scene.fileKept());
    for (int stroke = 0; stroke < 2; ++stroke) {
        PathItemGroupState drawn;
        drawn.type = PathItemGroupType;
        drawn.segments = {CurveSegment{QPointF(100, 100 + stroke), QPointF(200, 200), QPointF(150, 120)}};
        scene.addPathItemGroup(&drawn);
        scene.saveBoardPage(true);
        QVERIFY(BoardScene::waitForSaves(20000));
    }

    SceneState saved;
    QVERIFY(readSceneStateFile(path, &saved));
    QCOMPARE(saved.pathItemGroups.size(), 3);
    QCOMPARE(saved.keptRecords.size(), 2);
    const QByteArray file = fileBytes(path);
    for (const QByteArray &record : {oldLine, looseCurve, broken})
        QVERIFY2(file.count(record.trimmed()) == 1, file.constData());
    // The copy the kept picture names is neither taken by the shown picture nor removed.
    QCOMPARE(fileBytes(day.filePath(QStringLiteral("21010307_picture_1.png"))), brokenCopy);
    // Both pictures stay on the page in their order: the one that does not decode with its copy.
    QCOMPARE(saved.pixmapItems.size(), 2);
    QCOMPARE(saved.pixmapItems[0].filePath, day.filePath(QStringLiteral("21010307_picture_1.png")));
    QCOMPARE(saved.pixmapItems[1].filePath, day.filePath(QStringLiteral("21010307_picture_2.png")));
    QCOMPARE(QImage(saved.pixmapItems[1].filePath).pixelColor(1, 1), QColor(Qt::green));
}

// A record as the comparisons below see it: the page, then each record's type and numbers.
static QString recordText(const SceneState &s)
{
    QString text = QStringLiteral("id %1 rect %2 %3 records %4:")
                       .arg(s.id)
                       .arg(s.rect.width())
                       .arg(s.rect.height())
                       .arg(records(s));
    for (const PathItemGroupState &g : s.pathItemGroups) {
        text += QStringLiteral(" stroke %1").arg(g.pen.color().name());
        for (const CurveSegment &c : g.segments)
            text += QStringLiteral(" %1,%2 %3,%4 %5,%6")
                        .arg(c.start.x())
                        .arg(c.start.y())
                        .arg(c.control.x())
                        .arg(c.control.y())
                        .arg(c.end.x())
                        .arg(c.end.y());
    }
    for (const SharpLineItemState &t : s.sharpLineItems)
        text += QStringLiteral(" tail %1").arg(t.points.size());
    for (const RectShapeItemState &r : s.rectShapeItems)
        text += QStringLiteral(" shape %1").arg(r.type);
    return text;
}

// The files a day names, read ahead on worker threads, reach the caller in list order, each as
// the reader alone gives it: sound pages, damaged ones (with what was read before the damage),
// missing and empty ones, and a file named twice.
void TestSceneState::filesReadAheadComeInListOrder()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 24; ++i) {
        const QString path = dir.filePath(QStringLiteral("210103%1.xml").arg(i + 10));
        QByteArray items;
        for (int k = 0; k <= i; ++k)
            items += itemXml(65543, "points=" + QByteArray::number(k) + " " + QByteArray::number(i) + ",5 6,7 8,");
        items += itemXml(65545) + itemXml(i % 2 ? 65539 : 65540);
        QByteArray page = pageFile(items);
        page.replace("id=\"7\"", "id=\"" + QByteArray::number(i + 10) + "\"");
        switch (i % 6) {
        case 0:
            writeBytes(path, page.left(page.size() * 2 / 3));
            break;
        case 1:
            break; // no file
        case 2:
            writeBytes(path, QByteArray());
            break;
        default:
            writeBytes(path, page);
            break;
        }
        paths << path;
    }
    paths << paths.at(3) << paths.at(0);

    QStringList expected;
    for (const QString &path : qAsConst(paths)) {
        SceneState s;
        const bool ok = readSceneStateFile(path, &s);
        expected << QStringLiteral("%1 %2").arg(ok).arg(recordText(s));
    }
    PageFileReader reader(paths);
    QCOMPARE(reader.count(), paths.size());
    for (int i = 0; i < reader.count(); ++i) {
        SceneState s;
        const bool ok = reader.take(i, &s);
        QCOMPARE(QStringLiteral("%1 %2").arg(ok).arg(recordText(s)), expected.at(i));
    }
}

// A reader whose files are not all taken waits for the reads under way and ends; one with no
// file at all has nothing to give.
void TestSceneState::readerLeftEarly()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        const QString path = dir.filePath(QStringLiteral("2101030%1.xml").arg(i + 10));
        writeBytes(path, pageFile(itemXml(65543, manyPoints(3000)).repeated(20)));
        paths << path;
    }
    {
        PageFileReader reader(paths);
        SceneState first;
        QVERIFY(reader.take(0, &first));
        QCOMPARE(first.pathItemGroups.size(), 20);
        QCOMPARE(first.pathItemGroups.first().segments.size(), 1000);
    }
    PageFileReader none{QStringList()};
    QCOMPARE(none.count(), 0);
}

QTEST_MAIN(TestSceneState)
#include "test_scenestate.moc"
