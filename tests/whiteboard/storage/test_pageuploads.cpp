// Pages and screen marks whose upload waits its turn (the page upload queue and its thread):
// against the local object storage and web service, through the saves the board makes.
#include "AppFolder.h"
#include "BoardPageSnapshot.h"
#include "BoardScene.h"
#include "Logger.h"
#include "LoginUser.h"
#include "NetworkAccess.h"
#include "OssClient.h"
#include "PageUploadQueue.h"
#include "PageUploadThread.h"
#include "PostedJson.h"
#include "SaveScreenMarkThread.h"
#include "SceneStateFile.h"
#include "Settings.h"
#include "SharpLineItem.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "UploadSlot.h"

#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
const char *kKeyId = "BRASKOTESTKEY001";
const char *kSecret = "BraskoTestSecret0123456789wxyz";
const QDateTime kCreated(QDate(2026, 3, 9), QTime(10, 15, 0));

// The queue file's count, big-endian.
QByteArray be32(quint32 v)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xff));
    return b;
}
} // namespace

class TestPageUploads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void waitingWorkGoesUp_data();
    void waitingWorkGoesUp();
    void laterSaveReplacesItsWaitingUpload();
    void damagedRecordIsSetAsideAlone();
    void recordsNamingOtherFilesAreDropped_data();
    void recordsNamingOtherFilesAreDropped();
    void unwritableQueueKeepsItsUploadsInMemory();

private:
    // A page of the day kCreated with one stroke, modified.
    BoardScene *newPage(int id);
    // Saves a page while the storage refuses: its record waits in the queue.
    PageUploadRecord queuedPage(BoardScene *page);
    QStringList putPaths() const;
    // The index entries the web service got, in order.
    QList<QJsonObject> indexEntries() const;
    QString stored(const QString &key) const { return m_store.filePath(QStringLiteral("braskosave/") + key); }
    QString newLog() const { return QString::fromUtf8(appLog(m_app->path()).mid(m_logStart)); }

    TestAppDir *m_app = nullptr;
    // The application folder lies on a small disk of the test's own; the pages beside it.
    SmallDisk m_disk;
    QTemporaryDir m_saves;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    int m_logStart = 0;
};

void TestPageUploads::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    m_app = new TestAppDir;
    QVERIFY(m_disk.mount(m_app->path(), 16 << 20, 200));
    QVERIFY(QDir().mkpath(m_app->filePath(QStringLiteral("xdg-config"))));
    Settings().setSaveFileDirPath(m_saves.path());
    // The device id and the day's log are there before the disk may be full.
    QVERIFY(!AppFolder::deviceId().isEmpty());
    Logger::s_add(QStringLiteral("page upload test"));
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QVERIFY(writeServiceDeployment(m_app->path(), m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   m_web.baseUrl()));
}

void TestPageUploads::cleanupTestCase()
{
    m_storage.stop();
    m_web.stop();
    m_disk.unmount();
    delete m_app;
}

void TestPageUploads::init()
{
    waitAwayFromMidnight();
    QVERIFY(BoardScene::waitForSaves(30000));
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_storage.reset());
    QVERIFY(m_web.reset());
    QDir(BaseScene::getRootDir()).removeRecursively();
    QDir(m_store.filePath(QStringLiteral("braskosave/BraskoSaves"))).removeRecursively();
    QFile::remove(PageUploadQueue::filePath());
    PageUploadQueue::forgetUnwritten();
    m_logStart = appLog(m_app->path()).size();
}

BoardScene *TestPageUploads::newPage(int id)
{
    auto *page = new BoardScene;
    page->setId(id);
    page->setCreateTime(kCreated);
    page->setSceneRect(0, 0, 960, 540);
    page->setBackgroundColor(QColor(20, 60, 40));
    auto *line = new SharpLineItem();
    line->setPen(QPen(Qt::white, 4));
    line->setPoints({QPointF(100, 100), QPointF(400, 300), QPointF(800, 150)});
    page->addItem(line);
    page->setModified(true);
    return page;
}

PageUploadRecord TestPageUploads::queuedPage(BoardScene *page)
{
    if (!m_storage.setFault(QJsonObject{{"mode", "status"}, {"status", 503}, {"path", "/braskosave/"}}))
        qWarning("storage fault not set");
    page->setModified(true);
    page->saveBoardPage();
    if (!BoardScene::waitForSaves(30000))
        qWarning("save still running");
    QCoreApplication::sendPostedEvents();
    for (const PageUploadRecord &r : PageUploadQueue::load()) {
        if (r.imagePath == page->imageFilePath())
            return r;
    }
    return PageUploadRecord();
}

QStringList TestPageUploads::putPaths() const
{
    QStringList out;
    for (const QJsonValue &v : m_storage.requestLog()) {
        if (v.toObject().value("method").toString() == QLatin1String("PUT"))
            out << v.toObject().value("path").toString();
    }
    return out;
}

QList<QJsonObject> TestPageUploads::indexEntries() const
{
    return postedJson(m_web.requestLog(), QStringLiteral("/blackboard/addsingleblackboard"));
}

void TestPageUploads::waitingWorkGoesUp_data()
{
    QTest::addColumn<bool>("stall");   // the storage holds its answers, else it refuses
    QTest::addColumn<bool>("restart"); // the program ends and starts again before it answers
    QTest::newRow("the storage stalls, then answers") << true << false;
    QTest::newRow("the storage stalls, the program starts again, the storage answers") << true << true;
    QTest::newRow("the storage refuses, the program starts again, the storage answers") << false << true;
}

// Five pages and a screen mark saved while the storage stalls (two uploads hold the slots, the
// others wait their turn) or refuses: all of them wait in the queue, on the disk. Once the
// storage answers (after a restart: a new queue thread reading the queue from the disk), every
// page and the mark are stored and indexed, each once and under the teacher who saved it, and
// the queue is empty.
void TestPageUploads::waitingWorkGoesUp()
{
    QFETCH(bool, stall);
    QFETCH(bool, restart);
    UploadSlot::setLimit(2);
    const auto restoreLimit = qScopeGuard([] { UploadSlot::setLimit(UploadSlot::kDefaultLimit); });
    auto worker = std::make_unique<PageUploadThread>(); // the process's, as at start-up
    worker->setRetryPauseMs(100);
    QVERIFY(m_storage.setFault(stall ? QJsonObject{{"mode", "drip"}, {"delayMs", 500}, {"path", "/braskosave/"}}
                                     : QJsonObject{{"mode", "status"}, {"status", 503}, {"path", "/braskosave/"}}));
    // The teacher who saves them; another is logged in when they go up.
    LoginUser::setUserLoginWXId(QStringLiteral("oTeacher"));
    const auto logout = qScopeGuard([] { LoginUser::setUserLoginWXId(QString()); });
    std::vector<std::unique_ptr<BoardScene>> pages;
    for (int i = 0; i < 5; ++i) {
        pages.emplace_back(newPage(40 + i));
        pages.back()->saveBoardPage();
    }
    auto *mark = new BoardScene;
    mark->setSceneRect(0, 0, 160, 100);
    mark->addRect(10, 10, 100, 60, QPen(Qt::red, 3));
    mark->saveScreenMark(nullptr);
    const auto release = qScopeGuard([this] {
        m_storage.reset();
        BoardScene::waitForSaves(30000);
    });
    QVERIFY2(waitUntil([] { return PageUploadQueue::load().size() == 6; }, 30000),
             qPrintable(QString::number(PageUploadQueue::load().size())));
    LoginUser::setUserLoginWXId(QStringLiteral("oSomeoneElse"));

    if (stall) {
        // Two uploads hold the slots; the four saves after them ended at once, their uploads
        // waiting their turn.
        const QString waits = QStringLiteral("waits its turn in the queue: 2 uploads are under way");
        QVERIFY2(waitUntil([&] { return newLog().count(waits) == 4; }, 30000), qPrintable(newLog()));
        QCOMPARE(UploadSlot::held(), 2);
    } else {
        QVERIFY(BoardScene::waitForSaves(30000));
        QVERIFY2(waitUntil([this] { return newLog().contains(QLatin1String("failed (attempt 1), it waits")); }, 30000),
                 qPrintable(newLog()));
    }
    if (restart) {
        // The program ends as it does: the uploads under way end while the storage still holds
        // them (its stall time is a minute), the queue thread with them, and what it held in
        // memory goes; the storage refuses while the program is away. It starts again, and its
        // queue is read from the disk.
        OssClient::setTransfersStopped(true);
        const auto allowAgain = qScopeGuard([] { OssClient::setTransfersStopped(false); });
        worker.reset();
        QVERIFY(BoardScene::waitForSaves(30000));
        QVERIFY(m_storage.reset());
        QVERIFY(m_storage.setFault(QJsonObject{{"mode", "status"}, {"status", 503}, {"path", "/braskosave/"}}));
        PageUploadQueue::forgetUnwritten();
        QCOMPARE(PageUploadQueue::load().size(), 6);
        OssClient::setTransfersStopped(false);
        worker = std::make_unique<PageUploadThread>();
        worker->startRun();
    }
    QVERIFY(m_storage.reset());
    QVERIFY2(
        waitUntil([this] { return !QFile::exists(PageUploadQueue::filePath()) && indexEntries().size() >= 6; }, 60000),
        qPrintable(newLog()));
    QVERIFY(BoardScene::waitForSaves(30000));
    QCoreApplication::processEvents();
    const QList<QJsonObject> entries = indexEntries();
    QCOMPARE(entries.size(), 6);
    const QString publicUrl = m_storage.baseUrl() + QStringLiteral("/braskosave/");
    QStringList images;
    for (const QJsonObject &e : entries) {
        images << e.value("image").toString();
        QCOMPARE(e.value("unionid").toString(), QStringLiteral("oTeacher"));
    }
    for (const auto &page : pages) {
        const QString key = page->pageImageKey();
        QCOMPARE(readFile(stored(key)), readFile(page->imageFilePath()));
        QCOMPARE(readFile(stored(BoardPageSnapshot::stateKeyFor(key))), readFile(page->stateFilePath()));
        QCOMPARE(images.count(publicUrl + key), 1);
    }
    const QDir marks = BaseScene::getMarkDirByDate(QDate::currentDate());
    const QStringList markFiles = marks.entryList({QStringLiteral("*.png")}, QDir::Files);
    QCOMPARE(markFiles.size(), 1);
    const QString markKey = SaveScreenMarkThread::markObjectKey(QDate::currentDate(), markFiles.first());
    QCOMPARE(readFile(stored(markKey)), readFile(marks.filePath(markFiles.first())));
    QCOMPARE(images.count(publicUrl + markKey), 1);
}

// A page saved again while its first upload waits: the queue holds its newer record in place of
// the older one, and the page goes up once, as last saved.
void TestPageUploads::laterSaveReplacesItsWaitingUpload()
{
    std::unique_ptr<BoardScene> page(newPage(50));
    const PageUploadRecord first = queuedPage(page.get());
    QVERIFY(first.id > 0);
    auto *line = new SharpLineItem();
    line->setPen(QPen(Qt::yellow, 5));
    line->setPoints({QPointF(300, 200), QPointF(500, 300)});
    page->addItem(line);
    const PageUploadRecord second = queuedPage(page.get());
    QVERIFY(second.id > first.id);
    QCOMPARE(PageUploadQueue::load().size(), 1);

    QVERIFY(m_storage.reset());
    PageUploadThread worker;
    worker.startRun();
    QVERIFY(waitUntil([] { return !QFile::exists(PageUploadQueue::filePath()); }, 30000));
    QVERIFY(worker.wait(30000));
    QCOMPARE(putPaths().count("/braskosave/" + second.imageKey), 1);
    QCOMPARE(readFile(stored(second.stateKey)), readFile(page->stateFilePath()));
    SceneState state;
    QVERIFY(readSceneStateFile(stored(second.stateKey), &state));
    QCOMPARE(state.sharpLineItems.size(), 2);
}

// A record damaged on the disk, first in the queue: it alone is set aside, the pages behind it
// go up.
void TestPageUploads::damagedRecordIsSetAsideAlone()
{
    std::unique_ptr<BoardScene> a(newPage(61));
    std::unique_ptr<BoardScene> b(newPage(62));
    const PageUploadRecord ra = queuedPage(a.get());
    const PageUploadRecord rb = queuedPage(b.get());
    QByteArray damaged = ra.toBytes();
    damaged[8 + 3] = 3; // the type's length, odd
    QVERIFY(writeFile(PageUploadQueue::filePath(), be32(3) + damaged + ra.toBytes() + rb.toBytes()));

    QVERIFY(m_storage.reset());
    PageUploadThread worker;
    worker.startRun();
    QVERIFY(waitUntil([] { return !QFile::exists(PageUploadQueue::filePath()); }, 30000));
    QVERIFY(worker.wait(30000));
    QCOMPARE(readFile(stored(ra.imageKey)), readFile(ra.imagePath));
    QCOMPARE(readFile(stored(rb.imageKey)), readFile(rb.imagePath));
    const QStringList asides = QDir(m_app->path()).entryList({QStringLiteral("pageupload.bat.bad-*")}, QDir::Files);
    QCOMPARE(asides.size(), 1);
    QCOMPARE(readFile(m_app->filePath(asides.first())), damaged);
    QVERIFY2(newLog().contains(QStringLiteral("page upload queue damaged: record 1 of 3 cannot be read")),
             qPrintable(newLog()));
}

void TestPageUploads::recordsNamingOtherFilesAreDropped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a file outside the board folders") << "outside";
    QTest::newRow("a page's picture under another key") << "other key";
    QTest::newRow("a link in a day folder to a file elsewhere") << "link";
    QTest::newRow("a mark outside a marks folder") << "mark";
}

// A queue file names files of its own choosing: a record acts only on a page's or a mark's own
// files under keys of their names; any other is dropped, nothing of it sent, and the page
// queued behind it goes up.
void TestPageUploads::recordsNamingOtherFilesAreDropped()
{
    QFETCH(QString, how);
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret.jpg"));
    QVERIFY(writeFile(secret, "nobody's business"));
    std::unique_ptr<BoardScene> page(newPage(70));
    const PageUploadRecord fine = queuedPage(page.get());
    PageUploadRecord bad = fine;
    bad.id = fine.id - 1;
    if (how == QLatin1String("outside")) {
        bad.imagePath = m_app->filePath(QStringLiteral("deployment.ini"));
        bad.imageKey = QStringLiteral("BraskoSaves/20260309/dev/deployment.ini");
    } else if (how == QLatin1String("other key")) {
        bad.imageKey = QStringLiteral("BraskoSaves/20260309/dev/26030999/26030999.jpg");
        bad.stateKey = QStringLiteral("BraskoSaves/20260309/dev/26030999/26030999.xml");
    } else if (how == QLatin1String("link")) {
        bad.imagePath = QFileInfo(fine.imagePath).dir().filePath(QStringLiteral("26030971.jpg"));
        bad.statePath = QFileInfo(fine.imagePath).dir().filePath(QStringLiteral("26030971.xml"));
        bad.imageKey = QStringLiteral("BraskoSaves/20260309/dev/26030971/26030971.jpg");
        bad.stateKey = QStringLiteral("BraskoSaves/20260309/dev/26030971/26030971.xml");
        QVERIFY(QFile::link(secret, bad.imagePath));
        QVERIFY(writeFile(bad.statePath, "<state/>"));
    } else {
        bad.type = PageUploadRecord::kMark;
        bad.statePath.clear();
        bad.stateKey.clear();
    }
    QVERIFY(writeFile(PageUploadQueue::filePath(), be32(2) + bad.toBytes() + fine.toBytes()));

    QVERIFY(m_storage.reset());
    PageUploadThread worker;
    worker.startRun();
    QVERIFY(waitUntil([] { return !QFile::exists(PageUploadQueue::filePath()); }, 30000));
    QVERIFY(worker.wait(30000));
    const QStringList puts = putPaths();
    QCOMPARE(puts, (QStringList{"/braskosave/" + fine.imageKey, "/braskosave/" + fine.stateKey}));
    QCOMPARE(readFile(secret), QByteArray("nobody's business"));
    QVERIFY2(newLog().contains(QStringLiteral("dropped from the queue: it names no page or screen mark")),
             qPrintable(newLog()));
}

// The queue file cannot be written (its disk has no file entry left): the log names the cause,
// the upload is kept in memory and goes up in this run all the same.
void TestPageUploads::unwritableQueueKeepsItsUploadsInMemory()
{
    std::unique_ptr<BoardScene> page(newPage(81));
    PageUploadRecord kept;
    {
        QVERIFY(m_disk.fillFileEntries());
        const auto emptied = qScopeGuard([this] { m_disk.empty(); });
        kept = queuedPage(page.get());
        QVERIFY(!QFile::exists(PageUploadQueue::filePath()));
    }
    QVERIFY(kept.id > 0);
    QVERIFY(!QImage(page->imageFilePath()).isNull());
    const QString log = newLog();
    QVERIFY2(
        log.contains(QStringLiteral("page upload queue not written: no file entries left in %1").arg(m_app->path())),
        qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("upload of page %1 kept in memory").arg(QFileInfo(kept.imagePath).fileName())),
             qPrintable(log));

    QVERIFY(m_storage.reset());
    PageUploadThread worker;
    worker.startRun();
    QVERIFY(waitUntil([&] { return QFile::exists(stored(kept.imageKey)) && worker.isFinished(); }, 30000));
    QCOMPARE(readFile(stored(kept.imageKey)), readFile(page->imageFilePath()));
    QCOMPARE(readFile(stored(kept.stateKey)), readFile(page->stateFilePath()));
    QVERIFY(PageUploadQueue::load().isEmpty());
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestPageUploads>(argc, argv);
}

#include "test_pageuploads.moc"
