// Pictures of a page come from the page file through a real page: a JPEG whose decoding would
// take more than a camera's worst (its scans repeated) is refused as a picture too large is, at
// once; a camera's progressive picture is decoded on a worker while the page goes on, and
// saved with the page whether it is shown yet or not.
#include "AppResources.h"
#include "BaseScene.h"
#include "BoardScene.h"
#include "PictureDecoder.h"
#include "PictureReader.h"
#include "ResizeablePixmapItem.h"
#include "ScanBomb.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

class TestPagePictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(); }
    void cleanupTestCase();
    void pagePictures_data();
    void pagePictures();

private:
    TestAppDir *m_app = nullptr;
};

void TestPagePictures::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app = new TestAppDir;
    // Saves upload nowhere.
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

void TestPagePictures::cleanupTestCase()
{
    QVERIFY(PictureDecoder::waitForDone(30000));
    delete m_app;
}

namespace {
ResizeablePixmapItem *pictureOf(BoardScene *page)
{
    for (QGraphicsItem *item : page->items()) {
        if (item->type() == ResizeablePixmapItemType)
            return static_cast<ResizeablePixmapItem *>(item);
    }
    return nullptr;
}

int strokesOf(BoardScene *page)
{
    int strokes = 0;
    for (QGraphicsItem *item : page->items())
        strokes += item->type() == 65543 ? 1 : 0;
    return strokes;
}
} // namespace

void TestPagePictures::pagePictures_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("state"); // of the picture on the page once decoding ended
    QTest::addColumn<QSize>("shown");
    const QByteArray camera = scanbomb::progressiveJpeg(QSize(4000, 3000));
    QTest::newRow("a camera's progressive picture")
        << camera << int(ResizeablePixmapItem::Shown) << QSize(4000, 3000);
    // 10,000 scans of 4000 x 4000 in 400 kB: seconds of a decoder's time.
    QTest::newRow("its smallest scan repeated 10,000 times")
        << scanbomb::withScans(scanbomb::progressiveJpeg(QSize(4000, 4000)), 10000)
        << int(ResizeablePixmapItem::NoPicture) << QSize();
    // Its header tells a size, its data is cut.
    QTest::newRow("a picture that does not decode")
        << pngHeaderOnly(640, 480) << int(ResizeablePixmapItem::NotShown) << QSize();
}

void TestPagePictures::pagePictures()
{
    QFETCH(QByteArray, picture);
    QFETCH(int, state);
    QFETCH(QSize, shown);
    QDir day = BaseScene::getContentDirByDate(QDate::currentDate());
    QVERIFY(day.mkpath(QStringLiteral(".")));
    const QString name = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("01");
    const QString pictureName = name + QStringLiteral("_picture_1.jpg");
    const QString pagePath = day.filePath(name + QStringLiteral(".xml"));
    QVERIFY(writeFile(day.filePath(pictureName), picture));
    QVERIFY(writeFile(pagePath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"1\" createtime=\"" +
                                    QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                                    "090000\" rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" "
                                    "bgcolor=\"#000000\" bgstyle=\"0\">\n<Item itemtype=\"65538\" filepath=\"" +
                                    pictureName.toLatin1() +
                                    "\" rectL=\"0\" rectR=\"640\" rectT=\"0\" rectB=\"480\" pointX=\"100\" "
                                    "pointY=\"100\"/>\n<Item itemtype=\"65543\" pencolor=\"#ffffff\" penwidth=\"3\" "
                                    "penstyle=\"1\" points=\"100 900,200 950,300 900,\"/>\n</SceneState>\n"));
    const int logStart = appLog(m_app->path()).size();

    // The page is read and put up as the board does, while a timer of the event loop runs.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    SceneState stored;
    QVERIFY(readSceneStateFile(pagePath, &stored));
    auto page = std::make_unique<BoardScene>();
    page->applySceneState(&stored);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(strokesOf(page.get()), 1);
    ResizeablePixmapItem *item = pictureOf(page.get());
    const bool refused = state == ResizeablePixmapItem::NoPicture;
    QCOMPARE(page->readInPart(), refused);
    QCOMPARE(item == nullptr, refused);
    if (refused) {
        const QString line = QStringLiteral("page file %1: item 1 (type 65538) skipped: picture %2: more than %3 "
                                            "scans to decode")
                                 .arg(pagePath, pictureName)
                                 .arg(PictureReader::maxScans);
        QVERIFY2(appLog(m_app->path()).mid(logStart).contains(line.toUtf8()), qPrintable(line));
    } else {
        // Put up before it is decoded, with its bytes: saved now, the page keeps it.
        QCOMPARE(int(item->pictureState()), int(ResizeablePixmapItem::Decoding));
        QVERIFY(item->pixmap().isNull());
        page->saveBoardPage(true);
        const int ticksBefore = ticks;
        QElapsedTimer decoding;
        decoding.start();
        QTRY_VERIFY_WITH_TIMEOUT(item->pictureState() != ResizeablePixmapItem::Decoding, 60000);
        // The event loop went on while the worker decoded (a picture that fails at once may end
        // before the timer's first tick; the camera's picture takes far longer).
        if (decoding.elapsed() >= 50)
            QVERIFY2(ticks > ticksBefore, qPrintable(QString::number(decoding.elapsed())));
        QCOMPARE(int(item->pictureState()), state);
        QCOMPARE(item->pixmap().isNull() ? QSize() : item->pixmap().size(), shown);
    }
    QVERIFY(BoardScene::waitForSaves(30000));

    // What the teacher made stays: saved with the picture, or (refused) with its record written
    // back as it was found, beside the stroke.
    page->saveBoardPage(true);
    QVERIFY(BoardScene::waitForSaves(30000));
    QCOMPARE(readFile(day.filePath(pictureName)), picture);
    SceneState saved;
    QVERIFY(readSceneStateFile(pagePath, &saved));
    QCOMPARE(saved.pixmapItems.size(), refused ? 0 : 1);
    QCOMPARE(saved.keptRecords.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(readFile(pagePath).count(pictureName.toLatin1()), 1);
        QVERIFY(readFile(pagePath).contains("rectR=\"640\" rectT=\"0\" rectB=\"480\" pointX=\"100\" pointY=\"100\""));
    }
    QVERIFY(!saved.readInPart);
    QCOMPARE(saved.pathItemGroups.size() + saved.sharpLineItems.size(), 1);
    page.reset();
    QVERIFY(day.removeRecursively());
}

QTEST_MAIN(TestPagePictures)
#include "test_pagepictures.moc"
