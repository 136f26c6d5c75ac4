#include "AppFolder.h"
#include "BoardPageSnapshot.h"
#include "BoardSaves.h"
#include "BoardScene.h"
#include "HeldSaves.h"
#include "NetworkAccess.h"
#include "PageListFile.h"
#include "PageUploadQueue.h"
#include "PageUploadThread.h"
#include "PathItemGroup.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "SaveBoardContentThread.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"
#include "SceneStateFile.h"
#include "Settings.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "TestSupport.h"
#include "UploadSlot.h"

#include <QGraphicsRectItem>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

// Page and screen-mark saves against the local object storage: the files written, the
// objects uploaded and their order, the signals, and every failure leaving local files.
class TestBoardSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pageSaveWritesAndUploads();
    void pageSaveFailures_data();
    void pageSaveFailures();
    void pictureShowsThePage_data();
    void pictureShowsThePage();
    void snapshotIsTheSavedPage();
    void twoSavesRunOneAfterTheOther();
    void markSaves_data();
    void markSaves();
    void markFailures_data();
    void markFailures();
    void markNamesAdvanceWhileTaken();
    void saveFolderMissing_data();
    void saveFolderMissing();
    void failedSavesAreMadeAgain_data();
    void failedSavesAreMadeAgain();
    void saveStillWritingAtQuit_data();
    void saveStillWritingAtQuit();
    void pictureCopiesGoUpBeforeTheState_data();
    void pictureCopiesGoUpBeforeTheState();
    void indexEntryNamesTheUploadedState();
    void uploadsInFlightAreBounded();

private:
    struct Events
    {
        QMutex mutex;
        QStringList order;
        QList<QVariantList> uploaded;
        QList<QVariantList> imageSaved;
        QList<QVariantList> stateSaved;
    };
    void record(SaveBoardPageThread *t, Events *e);
    void fillPage(BoardScene *page, int id);
    // A small picture inserted on the page (its file "inserted.png" in the application folder).
    ResizeablePixmapItem *insertPicture(BoardScene *page);
    QStringList putPaths() const;
    QString stored(const QString &key) const { return m_store.filePath(QStringLiteral("braskosave/") + key); }
    void setEndpoint(const QString &url);
    QString newLog() const { return QString::fromUtf8(appLog(m_app->path()).mid(m_logStart)); }

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_server;
    int m_logStart = 0;
};

static const char *kKeyId = "BRASKOTESTKEY001";
static const char *kSecret = "BraskoTestSecret0123456789wxyz";
static const QDateTime kCreated(QDate(2026, 3, 9), QTime(10, 15, 0));

void TestBoardSave::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this); // index entries of scene saves
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY2(m_server.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_server.output()));
    setEndpoint(m_server.baseUrl());
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/OssAccessKeyId"), QLatin1String(kKeyId));
    ini.setValue(QStringLiteral("Deployment/OssAccessKeySecret"), QLatin1String(kSecret));
    ini.setValue(QStringLiteral("Deployment/UploadBucketPublicUrl"),
                 m_server.baseUrl() + QStringLiteral("/braskosave/"));
    // Index entries of pages saved through the scene go nowhere.
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), QStringLiteral("http://127.0.0.1:9"));
    ini.sync();
}

void TestBoardSave::setEndpoint(const QString &url)
{
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), url);
    ini.sync();
}

void TestBoardSave::cleanupTestCase()
{
    m_server.stop();
    delete m_app;
}

void TestBoardSave::init()
{
    waitAwayFromMidnight();
    QVERIFY(BoardScene::waitForSaves(20000));
    QCoreApplication::sendPostedEvents();
    HeldSaves::clear();
    QVERIFY(m_server.reset());
    QDir(BaseScene::getRootDir()).removeRecursively();
    QDir(m_store.filePath(QStringLiteral("braskosave/BraskoSaves"))).removeRecursively();
    // Uploads this test left waiting are not the next one's.
    QFile::remove(PageUploadQueue::filePath());
    PageUploadQueue::forgetUnwritten();
    m_logStart = appLog(m_app->path()).size();
}

void TestBoardSave::record(SaveBoardPageThread *t, Events *e)
{
    connect(
        t, &SaveBoardPageThread::imageFileSaved, t,
        [e](QString path, bool ok) {
            QMutexLocker l(&e->mutex);
            e->order << QStringLiteral("image");
            e->imageSaved << QVariantList{path, ok};
        },
        Qt::DirectConnection);
    connect(
        t, &SaveBoardPageThread::stateFileSaved, t,
        [e](QString path, bool ok) {
            QMutexLocker l(&e->mutex);
            e->order << QStringLiteral("state");
            e->stateSaved << QVariantList{path, ok};
        },
        Qt::DirectConnection);
    connect(
        t, &SaveBoardPageThread::imageFileUploaded, t,
        [e](QString key, bool ok, QString type, qlonglong size) {
            QMutexLocker l(&e->mutex);
            e->order << QStringLiteral("uploaded");
            e->uploaded << QVariantList{key, ok, type, size};
        },
        Qt::DirectConnection);
}

void TestBoardSave::fillPage(BoardScene *page, int id)
{
    page->setId(id);
    page->setCreateTime(kCreated);
    page->setSceneRect(0, 0, 5760, 3240);
    page->setBackgroundColor(QColor(20, 60, 40));
    auto *line = new SharpLineItem();
    line->setPen(QPen(Qt::white, 4));
    line->setPoints({QPointF(200, 200), QPointF(900, 600), QPointF(1500, 300)});
    page->addItem(line);
}

ResizeablePixmapItem *TestBoardSave::insertPicture(BoardScene *page)
{
    QImage inserted(40, 30, QImage::Format_RGB32);
    inserted.fill(QColor(200, 30, 90));
    const QString source = m_app->filePath(QStringLiteral("inserted.png"));
    if (!inserted.save(source, "PNG"))
        qWarning("inserted picture not written");
    auto *item = new ResizeablePixmapItem;
    item->setRect(QRectF(0, 0, 400, 300));
    item->setPixmapFile(source);
    page->addItem(item);
    return item;
}

QStringList TestBoardSave::putPaths() const
{
    QStringList out;
    for (const QJsonValue &v : m_server.requestLog()) {
        if (v.toObject().value("method").toString() == QLatin1String("PUT"))
            out << v.toObject().value("path").toString();
    }
    return out;
}

void TestBoardSave::pageSaveWritesAndUploads()
{
    BoardScene page;
    fillPage(&page, 7);
    const QString day = QStringLiteral("20260309");
    const QString imageKey = QStringLiteral("BraskoSaves/%1/%2/26030907/26030907.jpg").arg(day, AppFolder::deviceId());
    const QString stateKey = QStringLiteral("BraskoSaves/%1/%2/26030907/26030907.xml").arg(day, AppFolder::deviceId());
    const QString dayDir = BaseScene::getRootDir().filePath(day);

    auto *t = new SaveBoardPageThread;
    Events e;
    record(t, &e);
    t->setScene(&page);
    t->start();
    QVERIFY(t->wait(20000));

    QCOMPARE(e.order, (QStringList{"image", "state", "uploaded"}));
    const QString jpg = dayDir + QStringLiteral("/26030907.jpg");
    const QString xml = dayDir + QStringLiteral("/26030907.xml");
    QCOMPARE(e.imageSaved.at(0), (QVariantList{jpg, true}));
    QCOMPARE(e.stateSaved.at(0), (QVariantList{xml, true}));
    QCOMPARE(e.uploaded.at(0), (QVariantList{imageKey, true, QStringLiteral("1"), QFileInfo(jpg).size()}));

    QImage picture;
    QVERIFY(picture.load(jpg, "JPG"));
    QCOMPARE(picture.size(), QSize(1920, 1080));
    SceneState state;
    QVERIFY(readSceneStateFile(xml, &state));
    QCOMPARE(state.id, 7);
    QCOMPARE(state.sharpLineItems.size(), 1);

    QCOMPARE(putPaths(), (QStringList{"/braskosave/" + imageKey, "/braskosave/" + stateKey}));
    QCOMPARE(readFile(stored(imageKey)), readFile(jpg));
    QCOMPARE(readFile(stored(stateKey)), readFile(xml));
    QCOMPARE(QDir(dayDir).entryList(QDir::Files), (QStringList{"26030907.jpg", "26030907.xml"}));
    delete t;
}

void TestBoardSave::pageSaveFailures_data()
{
    QTest::addColumn<QString>("fault"); // "image", "state": the upload that fails; "stateFile": no state file
    QTest::addColumn<QString>("mode");  // storage server fault mode
    QTest::addColumn<QStringList>("logLines");
    QTest::addColumn<bool>("stateSaved");
    QTest::addColumn<int>("uploadSignals");
    QTest::addColumn<QStringList>("inBucket");
    const QString upFail = QStringLiteral("upload image file %jpg to %key failed");
    QTest::newRow("picture upload refused") << "image"
                                            << "status" << QStringList{upFail} << true << 1 << QStringList();
    QTest::newRow("picture upload held, then refused") << "image"
                                                       << "hang" << QStringList{upFail} << true << 1 << QStringList();
    QTest::newRow("storage unreachable") << "image"
                                         << "down" << QStringList{upFail} << true << 1 << QStringList();
    QTest::newRow("state upload refused") << "state"
                                          << "status" << QStringList() << true << 0 << QStringList{"jpg"};
    QTest::newRow("state file not writable")
        << "stateFile"
        << "" << QStringList{"open file %xml error: ", "save state file %xml failed"} << false << 1
        << QStringList{"jpg"};
}

void TestBoardSave::pageSaveFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, mode);
    QFETCH(QStringList, logLines);
    QFETCH(bool, stateSaved);
    QFETCH(int, uploadSignals);
    QFETCH(QStringList, inBucket);

    BoardScene page;
    fillPage(&page, 3);
    const BoardPageSnapshot snap = BoardPageSnapshot::take(&page);
    // An earlier save of the page: its state file must survive a failed one.
    QVERIFY(writeFile(snap.stateFilePath, "earlier state"));
    if (fault == QLatin1String("stateFile")) {
        QFile::remove(snap.stateFilePath);
        QVERIFY(QDir().mkpath(snap.stateFilePath + QStringLiteral("/blocker")));
    } else {
        const QString key = fault == QLatin1String("image") ? snap.imageKey : snap.stateKey;
        QJsonObject rule{{"mode", mode}, {"path", "/braskosave/" + key}, {"delayMs", 800}};
        if (mode == QLatin1String("status"))
            rule.insert("status", 500);
        if (mode == QLatin1String("down"))
            setEndpoint(QStringLiteral("http://127.0.0.1:1"));
        else
            QVERIFY(m_server.setFault(rule));
    }

    auto *t = new SaveBoardPageThread;
    Events e;
    record(t, &e);
    t->setSnapshot(snap);
    t->start();
    QVERIFY(t->wait(30000));
    setEndpoint(m_server.baseUrl());

    QCOMPARE(e.imageSaved.at(0).at(1).toBool(), true);
    QCOMPARE(e.stateSaved.at(0), (QVariantList{snap.stateFilePath, stateSaved}));
    QCOMPARE(e.uploaded.size(), uploadSignals);
    if (uploadSignals)
        QCOMPARE(e.uploaded.at(0),
                 (QVariantList{snap.imageKey, false, QStringLiteral("1"), QFileInfo(snap.imageFilePath).size()}));
    const QString log = newLog();
    for (QString line : logLines) {
        line.replace("%jpg", snap.imageFilePath).replace("%key", snap.imageKey).replace("%xml", snap.stateFilePath);
        QVERIFY2(log.contains(line), qPrintable(line));
    }
    // Local files stay.
    QImage picture;
    QVERIFY(picture.load(snap.imageFilePath, "JPG"));
    if (stateSaved) {
        SceneState state;
        QVERIFY(readSceneStateFile(snap.stateFilePath, &state));
    }
    QCOMPARE(QFileInfo::exists(stored(snap.imageKey)), inBucket.contains("jpg"));
    QCOMPARE(QFileInfo::exists(stored(snap.stateKey)), false);
    if (fault == QLatin1String("stateFile"))
        QVERIFY(!putPaths().contains("/braskosave/" + snap.stateKey)); // the stale file never goes up
    delete t;
}

void TestBoardSave::pictureShowsThePage_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("empty");
    QTest::newRow("strokes and shapes on a plain page") << int(BaseScene::PureColor) << false;
    QTest::newRow("strokes and shapes on a grid") << int(BaseScene::Grid) << false;
    QTest::newRow("empty page") << int(BaseScene::PureColor) << true;
}

void TestBoardSave::pictureShowsThePage()
{
    // The picture drawn on the save thread from the snapshot is the page as it renders.
    QFETCH(int, style);
    QFETCH(bool, empty);
    BoardScene page;
    page.setSceneRect(0, 0, 1920, 1080);
    page.setBackgroundColor(QColor(10, 40, 30));
    page.setBackgroundStyle(BaseScene::BGStyle(style));
    if (!empty) {
        auto *group = new PathItemGroup();
        const QPen pen(Qt::yellow, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        auto *seg = new SingleCurvePathItem(QPointF(300, 100), QPointF(100, 100), QPointF(400, 400));
        seg->setPen(pen);
        group->addToGroup(seg);
        auto *tail = new SharpLineItem();
        tail->setPen(pen);
        tail->setPoints({QPointF(400, 400), QPointF(500, 420), QPointF(600, 380)});
        group->addToGroup(tail);
        page.addItem(group);
        auto *rect = page.addRect(700, 200, 300, 200, QPen(Qt::white, 6), QBrush(Qt::red));
        rect->setRotation(15);
        page.addEllipse(100, 500, 200, 120, QPen(Qt::cyan, 4))->setOpacity(0.5);
    }
    const BoardPageSnapshot snap = BoardPageSnapshot::take(&page);
    const QImage drawn = snap.picture();

    QImage expected(QSize(640, 360), QImage::Format_ARGB32);
    expected.fill(page.backgroundColor());
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    page.render(&painter, QRectF(expected.rect()), page.itemsBoundingRect().adjusted(-100, -100, 100, 100),
                Qt::KeepAspectRatio);
    painter.end();

    QCOMPARE(drawn.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
            worst = qMax(worst,
                         qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
        }
    }
    QVERIFY2(worst <= 8, qPrintable(QString::number(worst)));
}

void TestBoardSave::snapshotIsTheSavedPage()
{
    // The page changes (and goes away) after the snapshot: the save keeps what was taken.
    auto *page = new BoardScene;
    fillPage(page, 4);
    auto *t = new SaveBoardPageThread;
    Events e;
    record(t, &e);
    t->setScene(page);
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 300}, {"path", "/braskosave/"}}));
    t->start();
    page->addItem(new QGraphicsRectItem(0, 0, 10, 10));
    delete page;
    QVERIFY(t->wait(20000));
    SceneState state;
    QVERIFY(readSceneStateFile(t->snapshot().stateFilePath, &state));
    QCOMPARE(state.sharpLineItems.size(), 1);
    QCOMPARE(e.uploaded.at(0).at(1).toBool(), true);
    delete t;

    // An empty scene rectangle: no picture, no upload, the state file still written.
    BoardScene empty;
    empty.setId(5);
    empty.setCreateTime(kCreated);
    auto *t2 = new SaveBoardPageThread;
    Events e2;
    record(t2, &e2);
    t2->setScene(&empty);
    t2->start();
    QVERIFY(t2->wait(20000));
    QCOMPARE(e2.imageSaved.at(0).at(1).toBool(), false);
    QCOMPARE(e2.stateSaved.at(0).at(1).toBool(), true);
    QCOMPARE(e2.uploaded.at(0), (QVariantList{QString(), false, QStringLiteral("1"), 0LL}));
    QVERIFY(newLog().contains(QStringLiteral("save image file %1 failed").arg(empty.imageFilePath())));
    QVERIFY(!putPaths().contains("/braskosave/" + empty.imageFileRelativePath()));
    delete t2;
}

void TestBoardSave::twoSavesRunOneAfterTheOther()
{
    // The first save's upload is held by the storage: the second page is on the disk all the
    // same, and its upload waits for the first one's.
    BoardScene a, b;
    fillPage(&a, 1);
    fillPage(&b, 2);
    SaveBoardPageThread ta, tb;
    Events e;
    record(&ta, &e);
    record(&tb, &e);
    ta.setScene(&a);
    tb.setScene(&b);
    const QString aPicture = "/braskosave/" + ta.snapshot().imageKey;
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 60000}, {"path", aPicture}}));
    ta.start();
    QVERIFY(waitUntil([&] { return putPaths().contains(aPicture); }, 10000));
    tb.start();
    QVERIFY(waitUntil(
        [&] {
            QMutexLocker l(&e.mutex);
            return e.order.size() == 4;
        },
        10000));
    QCOMPARE(e.order, (QStringList{"image", "state", "image", "state"}));
    QCOMPARE(e.imageSaved.at(1), (QVariantList{tb.snapshot().imageFilePath, true}));
    QVERIFY(!QImage(tb.snapshot().imageFilePath).isNull());
    SceneState state;
    QVERIFY(readSceneStateFile(tb.snapshot().stateFilePath, &state));
    QTest::qWait(300);
    QCOMPARE(putPaths(), QStringList{aPicture});

    // Released (the log starts again), the first upload ends, then the second goes up.
    QVERIFY(m_server.reset());
    QVERIFY(ta.wait(20000));
    QVERIFY(tb.wait(20000));
    QCOMPARE(e.order, (QStringList{"image", "state", "image", "state", "uploaded", "uploaded"}));
    QCOMPARE(e.uploaded.at(0).mid(0, 2), (QVariantList{ta.snapshot().imageKey, true}));
    QCOMPARE(e.uploaded.at(1).mid(0, 2), (QVariantList{tb.snapshot().imageKey, true}));
    QCOMPARE(putPaths(), (QStringList{"/braskosave/" + ta.snapshot().stateKey, "/braskosave/" + tb.snapshot().imageKey,
                                      "/braskosave/" + tb.snapshot().stateKey}));
}

void TestBoardSave::markSaves_data()
{
    QTest::addColumn<bool>("withBoard");
    QTest::newRow("screenshot only") << false;
    QTest::newRow("with side board") << true;
}

void TestBoardSave::markSaves()
{
    QFETCH(bool, withBoard);
    BoardScene mark;
    mark.setSceneRect(0, 0, 320, 200);
    mark.addRect(0, 0, 320, 200, Qt::NoPen, QBrush(Qt::red));
    BoardScene board;
    board.setSceneRect(0, 0, 960, 600);
    board.setBackgroundColor(Qt::blue);

    SaveScreenMarkThread t;
    QSignalSpy saved(&t, &SaveScreenMarkThread::screenMarkSaved);
    QSignalSpy uploaded(&t, &SaveScreenMarkThread::imageFileUploaded);
    t.setMarkScene(&mark);
    t.setBoardScene(withBoard ? &board : nullptr);
    t.start();
    QVERIFY(t.wait(20000));

    QCOMPARE(saved.count(), 1);
    const QString path = saved.at(0).at(0).toString();
    QVERIFY(saved.at(0).at(1).toBool());
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(QFileInfo(path).absolutePath(), BaseScene::getRootDir().filePath(day + "/ScreenMarks"));
    QVERIFY(QRegularExpression("^\\d{14}\\.png$").match(QFileInfo(path).fileName()).hasMatch());
    QImage picture;
    QVERIFY(picture.load(path, "PNG"));
    QCOMPARE(picture.size(), withBoard ? QSize(640, 200) : QSize(320, 200));
    QCOMPARE(picture.pixelColor(10, 10), QColor(Qt::red));
    if (withBoard)
        QCOMPARE(picture.pixelColor(630, 190), QColor(Qt::blue));

    const QString key =
        QStringLiteral("BraskoSaves/%1/%2/ScreenMarks/%3").arg(day, AppFolder::deviceId(), QFileInfo(path).fileName());
    QCOMPARE(uploaded.count(), 1);
    QCOMPARE(uploaded.at(0), (QVariantList{key, true, QStringLiteral("2"), QFileInfo(path).size()}));
    QCOMPARE(readFile(stored(key)), readFile(path));
}

void TestBoardSave::markFailures_data()
{
    QTest::addColumn<QString>("fault"); // "upload", "folder": "ScreenMarks" is a file, "noMark"
    QTest::newRow("upload refused") << "upload";
    QTest::newRow("folder not writable") << "folder";
    QTest::newRow("nothing to save") << "noMark";
}

void TestBoardSave::markFailures()
{
    QFETCH(QString, fault);
    BoardScene mark;
    mark.setSceneRect(0, 0, 160, 100);
    const QDir dayDir = BaseScene::getContentDirByDate(QDate::currentDate());
    if (fault == QLatin1String("upload"))
        QVERIFY(m_server.setFault(QJsonObject{{"mode", "status"}, {"status", 500}, {"path", "/braskosave/"}}));
    if (fault == QLatin1String("folder"))
        QVERIFY(writeFile(dayDir.filePath("ScreenMarks"), "not a folder"));

    SaveScreenMarkThread t;
    QSignalSpy saved(&t, &SaveScreenMarkThread::screenMarkSaved);
    QSignalSpy uploaded(&t, &SaveScreenMarkThread::imageFileUploaded);
    if (fault != QLatin1String("noMark"))
        t.setMarkScene(&mark);
    t.setMarkScene(nullptr); // ignored
    t.start();
    QVERIFY(t.wait(20000));

    QCOMPARE(saved.count(), 1);
    QCOMPARE(uploaded.count(), 1);
    const QString path = saved.at(0).at(0).toString();
    const QString log = newLog();
    if (fault == QLatin1String("upload")) {
        QVERIFY(saved.at(0).at(1).toBool());
        const QString key = uploaded.at(0).at(0).toString();
        QVERIFY(key.endsWith("/ScreenMarks/" + QFileInfo(path).fileName()));
        QCOMPARE(uploaded.at(0).mid(1), (QVariantList{false, QStringLiteral("2"), QFileInfo(path).size()}));
        QVERIFY(log.contains(QStringLiteral("upload image file %1 to %2 failed").arg(path, key)));
        QImage picture;
        QVERIFY(picture.load(path, "PNG"));
    } else {
        QVERIFY(!saved.at(0).at(1).toBool());
        QCOMPARE(uploaded.at(0), (QVariantList{QString(), false, QStringLiteral("2"), 0LL}));
        QVERIFY(log.contains(QStringLiteral("save file %1 failed").arg(path)));
        QVERIFY(putPaths().isEmpty());
        if (fault == QLatin1String("noMark")) // no empty file left under the name
            QCOMPARE(QDir(dayDir.filePath("ScreenMarks")).entryList(QDir::Files), QStringList());
    }
}

void TestBoardSave::markNamesAdvanceWhileTaken()
{
    const QDate day = QDate::currentDate();
    const QDateTime at(day, QTime(9, 30, 0));
    const QString first = SaveScreenMarkThread::reserveMarkFilePath(day, at);
    const QString second = SaveScreenMarkThread::reserveMarkFilePath(day, at);
    const QString third = SaveScreenMarkThread::reserveMarkFilePath(day, at.addSecs(1));
    QCOMPARE(QFileInfo(first).fileName(), at.toString("yyyyMMddhhmmss") + ".png");
    QCOMPARE(QFileInfo(second).fileName(), at.addSecs(1).toString("yyyyMMddhhmmss") + ".png");
    QCOMPARE(QFileInfo(third).fileName(), at.addSecs(2).toString("yyyyMMddhhmmss") + ".png");

    // Four marks saved at once: four pictures, none written over.
    BoardScene mark;
    mark.setSceneRect(0, 0, 64, 48);
    QList<SaveScreenMarkThread *> threads;
    QStringList paths;
    QMutex m;
    for (int i = 0; i < 4; ++i) {
        auto *t = new SaveScreenMarkThread;
        connect(
            t, &SaveScreenMarkThread::screenMarkSaved, t,
            [&](QString p, bool ok) {
                QMutexLocker l(&m);
                if (ok)
                    paths << p;
            },
            Qt::DirectConnection);
        t->setMarkScene(&mark);
        threads << t;
    }
    for (auto *t : threads)
        t->start();
    for (auto *t : threads)
        QVERIFY(t->wait(20000));
    qDeleteAll(threads);
    QCOMPARE(paths.size(), 4);
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 4);
    for (const QString &p : paths)
        QVERIFY(QImage(p).size() == QSize(64, 48));
}

void TestBoardSave::saveFolderMissing_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("logLine"); // %1: the file that is not written
    // Each line names the cause of the failed write.
    QTest::newRow("page") << "page"
                          << "save image file %1 failed: folder missing";
    QTest::newRow("screen mark") << "mark"
                                 << "save file %1 failed: folder missing";
    QTest::newRow("day page list") << "list"
                                   << "save board content file %1 error: ";
}

void TestBoardSave::saveFolderMissing()
{
    // The save folder is on a drive that is gone: nothing is made in its place.
    QFETCH(QString, what);
    QFETCH(QString, logLine);
    QTemporaryDir drive;
    const QString saveDir = drive.filePath(QStringLiteral("brasko"));
    const QString before = Settings().saveFileDirPath();
    Settings().setSaveFileDirPath(saveDir);
    const auto restore = qScopeGuard([&] { Settings().setSaveFileDirPath(before); });

    for (const bool present : {false, true}) {
        if (present)
            QVERIFY(QDir().mkdir(saveDir)); // the drive is back
        QVERIFY(m_server.reset());
        m_logStart = appLog(m_app->path()).size();
        bool saved = false;
        QString file;
        if (what == QLatin1String("page")) {
            BoardScene page;
            fillPage(&page, 6);
            page.setModified(true);
            file = page.imageFilePath();
            page.saveBoardPage();
            QVERIFY(BoardScene::waitForSaves(20000));
            QCoreApplication::sendPostedEvents();
            QCOMPARE(page.isModified(), !present); // the next save tries again
            saved = QFileInfo::exists(file);
        } else if (what == QLatin1String("mark")) {
            BoardScene mark;
            mark.setSceneRect(0, 0, 160, 100);
            SaveScreenMarkThread t;
            QSignalSpy spy(&t, &SaveScreenMarkThread::screenMarkSaved);
            t.setMarkScene(&mark);
            t.start();
            QVERIFY(t.wait(20000));
            file = spy.at(0).at(0).toString();
            saved = spy.at(0).at(1).toBool();
        } else {
            BoardScene page;
            fillPage(&page, 6);
            SaveBoardContentThread t;
            QSignalSpy spy(&t, &SaveBoardContentThread::boardContentSaved);
            t.merge(QList<BoardScene *>{&page});
            QVERIFY(t.waitForIdle(10000));
            file = spy.at(0).at(0).toString();
            saved = spy.at(0).at(1).toBool();
        }
        if (!present) {
            QVERIFY(!saved);
            const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
            QCOMPARE(QDir(drive.path()).entryList(all), QStringList());
            QVERIFY2(newLog().contains(logLine.arg(file)), qPrintable(newLog()));
            if (what == QLatin1String("list")) {
                const QString line = logLine.arg(file);
                const QString log = newLog();
                const QString tail = log.mid(log.indexOf(line)).section(QLatin1Char('\n'), 0, 0);
                QVERIFY2(tail.endsWith(QLatin1String("(folder missing)")), qPrintable(tail));
            }
            QCOMPARE(putPaths(), QStringList());
        } else {
            QVERIFY(saved);
            QVERIFY2(file.startsWith(saveDir + QStringLiteral("/BraskoSaves/")), qPrintable(file));
            QVERIFY(QFileInfo(file).size() > 0);
        }
    }
}

void TestBoardSave::failedSavesAreMadeAgain_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("board page, its drive gone") << "page";
    QTest::newRow("multi-pen page, its drive gone") << "multipen";
    QTest::newRow("screen mark, its drive gone") << "mark";
    QTest::newRow("day page list, its drive gone") << "list";
    QTest::newRow("inserted picture, its copy not writable") << "picture";
}

// Work whose save failed is kept, even when its page goes, and the next save of anything
// saves it too; a page is not reported saved without its inserted picture.
void TestBoardSave::failedSavesAreMadeAgain()
{
    QFETCH(QString, place);
    QTemporaryDir drive;
    const QString saveDir = drive.filePath(QStringLiteral("brasko"));
    const QString before = Settings().saveFileDirPath();
    const auto restore = qScopeGuard([&] { Settings().setSaveFileDirPath(before); });
    auto settle = [] {
        QVERIFY(BoardScene::waitForSaves(20000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // The work is made while its save cannot be written.
    QPointer<BoardScene> page = new BoardScene;
    fillPage(page, 5);
    if (place == QLatin1String("mark"))
        page->setSceneRect(0, 0, 160, 100);
    page->setModified(true);
    QString copy;
    QByteArray earlierState;
    if (place == QLatin1String("picture")) {
        ResizeablePixmapItem *item = insertPicture(page);
        page->saveBoardPage();
        settle();
        earlierState = readFile(page->stateFilePath());
        copy = QFileInfo(page->stateFilePath()).dir().filePath(QStringLiteral("26030905_picture_1.png"));
        QVERIFY(earlierState.contains("26030905_picture_1.png"));
        // The copy cannot be written: its name is taken by a folder.
        QVERIFY(QFile::remove(copy));
        QVERIFY(QDir().mkdir(copy));
        item->setPos(300, 200);
        page->setModified(true);
    } else {
        Settings().setSaveFileDirPath(saveDir);
    }
    const QString picture = page->imageFilePath();
    const QString list = BaseScene::getBoardContentFilePathByDate(kCreated.date());
    SaveBoardContentThread lists;
    if (place == QLatin1String("page")) {
        page->saveBoardPage();
    } else if (place == QLatin1String("multipen")) {
        page->saveAndRelease();
    } else if (place == QLatin1String("mark")) {
        page->saveScreenMark(nullptr);
    } else if (place == QLatin1String("list")) {
        lists.merge(QList<BoardScene *>{page});
        QVERIFY(lists.waitForIdle(10000));
    } else {
        page->saveBoardPage();
    }
    settle();
    if (place == QLatin1String("picture")) {
        // Not saved: the earlier state file stays as it was, naming the picture.
        QCOMPARE(readFile(page->stateFilePath()), earlierState);
        QVERIFY(page->isModified());
    }
    if (place != QLatin1String("list"))
        QCOMPARE(HeldSaves::keys().size(), 1);
    // The page goes (another day opened, the multi-pen page closed, the mark done): what was
    // drawn on it stays held.
    if (place == QLatin1String("page") || place == QLatin1String("picture") || place == QLatin1String("list"))
        delete page;
    QVERIFY(!page);

    // Mended: the next save of another page saves the held work too.
    if (place == QLatin1String("picture"))
        QVERIFY(QDir().rmdir(copy));
    else
        QVERIFY(QDir().mkdir(saveDir));
    BoardScene other;
    fillPage(&other, 9);
    if (place == QLatin1String("list")) {
        lists.merge(QList<BoardScene *>{&other});
        QVERIFY(lists.waitForIdle(10000));
        QStringList names;
        QVERIFY(PageListFile::readPageListFile(list, &names));
        QCOMPARE(names, (QStringList{"26030905", "26030909"}));
        return;
    }
    other.saveBoardPage(true);
    settle();
    QCOMPARE(HeldSaves::keys(), QStringList());
    if (place == QLatin1String("mark")) {
        const QDir marks = BaseScene::getMarkDirByDate(QDate::currentDate());
        QVERIFY2(marks.absolutePath().startsWith(saveDir), qPrintable(marks.absolutePath()));
        QCOMPARE(marks.entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);
        return;
    }
    QVERIFY(picture.startsWith(place == QLatin1String("picture") ? BaseScene::getRootDir().path() : saveDir));
    QVERIFY(!QImage(picture).isNull());
    SceneState state;
    QVERIFY(readSceneStateFile(QString(picture).replace(QStringLiteral(".jpg"), QStringLiteral(".xml")), &state));
    QCOMPARE(state.sharpLineItems.size(), 1);
    if (place == QLatin1String("picture")) {
        QCOMPARE(state.pixmapItems.size(), 1);
        QCOMPARE(state.pixmapItems.at(0).pos, QPointF(300, 200));
        QVERIFY(!QImage(copy).isNull());
    }
}

void TestBoardSave::saveStillWritingAtQuit_data()
{
    QTest::addColumn<bool>("hung");
    QTest::newRow("slow disk, the save fails late") << false;
    QTest::newRow("hung disk") << true;
}

// A page save still writing when the quit begins (a slow disk: another thread holds the page's
// save lock) is waited for; when it fails late, the quit's last try writes the page. A hung disk
// holds the quit only up to the bound, and the log tells what was left.
void TestBoardSave::saveStillWritingAtQuit()
{
    QFETCH(bool, hung);
    QTemporaryDir drive;
    const QString saveDir = drive.filePath(QStringLiteral("brasko"));
    const QString before = Settings().saveFileDirPath();
    const auto restore = qScopeGuard([&] { Settings().setSaveFileDirPath(before); });
    QVERIFY(QDir().mkdir(saveDir));
    Settings().setSaveFileDirPath(saveDir);
    BoardScene page;
    fillPage(&page, 7);
    page.setModified(true);
    const QString picture = page.imageFilePath();
    const QString state = page.stateFilePath();
    const QString waiting = QStringLiteral("quit: page %1 is not written yet").arg(page.pageName());

    QSemaphore locked;
    QSemaphore release;
    std::unique_ptr<QThread> disk(QThread::create([&] {
        const QSharedPointer<QMutex> lock = BoardPageSnapshot::saveMutexFor(picture);
        QMutexLocker held(lock.data());
        locked.release();
        if (hung) {
            release.acquire();
            return;
        }
        // The quit's first wait is over: the folder of the page's day folder goes, then the save
        // goes on, and fails.
        if (!waitUntil([&] { return newLog().contains(waiting); }, 20000))
            qWarning("the quit did not wait for the page");
        QFileInfo(QFileInfo(picture).path()).dir().removeRecursively();
    }));
    disk->start();
    locked.acquire();
    page.saveBoardPage();

    if (hung) {
        QVERIFY(!BoardSaves::waitForSavesAtQuit(100, 1000));
        release.release();
        QVERIFY(disk->wait(20000));
        QVERIFY2(newLog().contains(QStringLiteral("quit: page %1 is still not written after 1 s, it is left unsaved")
                                       .arg(page.pageName())),
                 qPrintable(newLog()));
    } else {
        BoardScene::waitForSavesAtQuit(100);
        QVERIFY(disk->wait(20000));
        QVERIFY(BoardScene::waitForSaves(20000));
        // On the disk with no event delivered after the quit.
        QVERIFY(!QImage(picture).isNull());
        QVERIFY2(newLog().contains(QStringLiteral("quit: %1 saved at the last try").arg(picture)),
                 qPrintable(newLog()));
        QCOMPARE(HeldSaves::keys(), QStringList());
    }
    QVERIFY(BoardScene::waitForSaves(20000));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!QImage(picture).isNull());
    SceneState written;
    QVERIFY(readSceneStateFile(state, &written));
    QCOMPARE(written.id, 7);
}

void TestBoardSave::pictureCopiesGoUpBeforeTheState_data()
{
    QTest::addColumn<bool>("copyRefused");
    QTest::newRow("copies go up") << false;
    QTest::newRow("copy upload refused") << true;
}

void TestBoardSave::pictureCopiesGoUpBeforeTheState()
{
    QFETCH(bool, copyRefused);
    BoardScene page;
    fillPage(&page, 8);
    insertPicture(&page)->setPos(1200, 900);
    const QString source = m_app->filePath(QStringLiteral("inserted.png"));
    const BoardPageSnapshot snap = BoardPageSnapshot::take(&page);
    const QString dayDir = QFileInfo(snap.stateFilePath).absolutePath();
    // Another page's copy in the same folder is not this page's to upload.
    QVERIFY(writeFile(dayDir + QStringLiteral("/26030909_picture_1.png"), readFile(source)));
    const QString folderKey = QStringLiteral("BraskoSaves/20260309/%1/26030908/").arg(AppFolder::deviceId());
    const QString copyKey = folderKey + QStringLiteral("26030908_picture_1.png");
    if (copyRefused)
        QVERIFY(
            m_server.setFault(QJsonObject{{"mode", "status"}, {"status", 500}, {"path", "/braskosave/" + copyKey}}));

    auto *t = new SaveBoardPageThread;
    Events e;
    record(t, &e);
    t->setSnapshot(snap);
    t->start();
    QVERIFY(t->wait(30000));

    const QString copy = dayDir + QStringLiteral("/26030908_picture_1.png");
    QCOMPARE(readFile(copy), readFile(source));
    const QStringList puts = putPaths();
    QCOMPARE(puts.value(0), "/braskosave/" + folderKey + "26030908.jpg");
    QVERIFY(!puts.contains("/braskosave/" + folderKey + "26030909_picture_1.png"));
    if (!copyRefused) {
        QCOMPARE(puts, (QStringList{"/braskosave/" + folderKey + "26030908.jpg", "/braskosave/" + copyKey,
                                    "/braskosave/" + folderKey + "26030908.xml"}));
        QCOMPARE(readFile(stored(copyKey)), readFile(copy));
        QCOMPARE(e.uploaded.at(0).at(1).toBool(), true);
    } else {
        // Without its picture the state file does not go up: the page has no index entry.
        QVERIFY(!puts.contains("/braskosave/" + folderKey + "26030908.xml"));
        QCOMPARE(e.uploaded.size(), 1);
        QCOMPARE(e.uploaded.at(0).mid(0, 2), (QVariantList{snap.imageKey, false}));
        QVERIFY(newLog().contains(QStringLiteral("upload picture file %1 to %2 failed").arg(copy, copyKey)));
    }
    delete t;
}

void TestBoardSave::indexEntryNamesTheUploadedState()
{
    // "jpg" in a folder of the key: the entry names the state file under the key it went up.
    BoardScene page;
    fillPage(&page, 7);
    BoardPageSnapshot snap = BoardPageSnapshot::take(&page);
    snap.imageKey = QStringLiteral("BraskoSaves/20260309/jpg-board/26030907/26030907.jpg");
    snap.stateKey = BoardPageSnapshot::stateKeyFor(snap.imageKey);
    auto *t = new SaveBoardPageThread;
    Events e;
    record(t, &e);
    t->setSnapshot(snap);
    t->start();
    QVERIFY(t->wait(20000));
    QCOMPARE(e.uploaded.at(0).at(1).toBool(), true);

    const QString uploadedState = putPaths().last().mid(QStringLiteral("/braskosave/").size());
    QCOMPARE(uploadedState, QStringLiteral("BraskoSaves/20260309/jpg-board/26030907/26030907.xml"));
    const QJsonObject entry = BoardScene::fileIndexEntry(e.uploaded.at(0).at(0).toString(), QStringLiteral("1"),
                                                         e.uploaded.at(0).at(3).toLongLong(), kCreated);
    const QString publicUrl = m_server.baseUrl() + QStringLiteral("/braskosave/");
    QCOMPARE(entry.value("image").toString(), publicUrl + snap.imageKey);
    QCOMPARE(entry.value("xml_path").toString(), publicUrl + uploadedState);
    // Anyone can read the page's state file at that address.
    const HttpResult got = httpRequest("GET", entry.value("xml_path").toString());
    QCOMPARE(got.status, 200);
    QCOMPARE(got.body, readFile(snap.stateFilePath));
    delete t;
}

// A storage that answers a byte every half second holds its uploads: of the pages saved
// meanwhile (a New each) only those holding a slot wait for it; every other save ends at once,
// says so, and its upload waits its turn in the queue, adding no thread that waits for the
// storage. Once the storage answers, every page goes up (the held ones failed when their answer
// was cut off), each once, through the queue's thread, and the queue empties.
void TestBoardSave::uploadsInFlightAreBounded()
{
    UploadSlot::setLimit(2);
    const auto restoreLimit = qScopeGuard([] { UploadSlot::setLimit(UploadSlot::kDefaultLimit); });
    PageUploadThread worker; // the process's, as at start-up
    worker.setRetryPauseMs(100);
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "drip"}, {"delayMs", 500}, {"path", "/braskosave/"}}));
    const int limit = UploadSlot::limit();
    const int count = limit + 4;
    std::vector<std::unique_ptr<BoardScene>> pages;
    std::vector<std::unique_ptr<SaveBoardPageThread>> saves;
    Events e;
    for (int i = 0; i < count; ++i) {
        pages.emplace_back(new BoardScene);
        fillPage(pages.back().get(), 30 + i);
        saves.emplace_back(new SaveBoardPageThread);
        record(saves.back().get(), &e);
        saves.back()->setScene(pages.back().get());
        saves.back()->start();
    }
    // However the test ends, the storage answers again and every save ends before its page goes.
    const auto release = qScopeGuard([this, &saves] {
        m_server.reset();
        for (const auto &t : saves)
            t->wait(30000);
    });
    auto ended = [&saves] {
        int n = 0;
        for (const auto &t : saves)
            n += t->isFinished();
        return n;
    };
    QVERIFY2(waitUntil([&] { return ended() == count - limit; }, 30000), qPrintable(QString::number(ended())));
    QCOMPARE(ended(), count - limit);
    {
        QMutexLocker l(&e.mutex);
        QCOMPARE(e.uploaded.size(), count - limit);
        for (const QVariantList &u : qAsConst(e.uploaded))
            QCOMPARE(u.at(1).toBool(), false);
        QCOMPARE(e.imageSaved.size(), count);
    }
    for (const auto &t : saves) {
        QVERIFY(QFileInfo(t->snapshot().imageFilePath).size() > 0);
        QVERIFY(QFileInfo(t->snapshot().stateFilePath).size() > 0);
    }
    QCOMPARE(newLog().count(QStringLiteral("waits its turn in the queue: 2 uploads are under way")), count - limit);
    // Every page waits in the queue, those being sent included (should the program end now).
    QCOMPARE(PageUploadQueue::load().size(), count);

    // The storage answers again: every page goes up, once.
    QVERIFY(m_server.reset());
    for (const auto &t : saves)
        QVERIFY(t->wait(30000));
    QVERIFY2(waitUntil([] { return !QFile::exists(PageUploadQueue::filePath()); }, 60000),
             qPrintable(QString::number(PageUploadQueue::load().size())));
    const QStringList puts = putPaths();
    for (const auto &t : saves) {
        const BoardPageSnapshot &s = t->snapshot();
        QCOMPARE(readFile(stored(s.imageKey)), readFile(s.imageFilePath));
        QCOMPARE(readFile(stored(s.stateKey)), readFile(s.stateFilePath));
        QCOMPARE(puts.count("/braskosave/" + s.imageKey), 1);
    }
    QMutexLocker l(&e.mutex);
    QCOMPARE(e.uploaded.size(), count);
}

QTEST_MAIN(TestBoardSave)
#include "test_boardsave.moc"
