// The board list's cloud days against the local web service and object storage, kept on small
// filesystems that the test mounts in a mount namespace of its own: a day naming more pictures
// than its disk has room for is refused, cleaned and told to the teacher in both languages; a
// day asked for while another downloads stops that download.
#include "AppResources.h"
#include "BoardListForm.h"
#include "BoardListWidget.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "BothLanguages.h"
#include "CloudPageFixture.h"
#include "DetachedThreads.h"
#include "DownloadBoardPageThread.h"
#include "LoginUser.h"
#include "ModalBoxReader.h"
#include "MyBoardCloud.h"
#include "NetworkAccess.h"
#include "NetworkManager.h"
#include "SaveBoardContentThread.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "Settings.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtTest>

class TestBoardListCloud : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void dayBeyondTheDiskIsRefusedAndTold();
    void anotherDayStopsTheDownload();
    void boardGoneWhileADayDownloads();

private:
    // Page id of day stored by another device, naming `pictures` stored pictures of
    // pictureBytes each, and listed for the teacher; its folder's key.
    QString putIndexedPage(int id, const QDateTime &created, int pictures, int pictureBytes);
    // The GETs of objects whose key starts with keyStart.
    int gets(const QString &keyStart) const;
    void chooseMineDay(const QDate &day);
    BoardListWidget *list() const { return m_view->boardList; }
    static QStringList filesUnder(const QString &dir);

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    SmallDisk *m_disk = nullptr;
    QString m_saveDirBefore;
    BoardView *m_view = nullptr;
};

static const QDateTime kDay1(QDate(2026, 3, 9), QTime(10, 15, 0));
static const QDateTime kDay2(QDate(2026, 3, 11), QTime(9, 0, 0));

void TestBoardListCloud::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    NetworkManager::setRequestTimeoutMs(3000);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app = new TestAppDir;
    QVERIFY2(cloudpage::startServices(m_app->path(), m_store.path(), &m_storage, &m_web),
             qPrintable(m_storage.output() + m_web.output()));
    m_saveDirBefore = Settings().saveFileDirPath();
}

void TestBoardListCloud::init()
{
    QVERIFY(m_storage.reset());
    QVERIFY(m_web.reset());
    QDir(m_store.filePath(QStringLiteral("braskosave"))).removeRecursively();
    // The pages are kept on a disk of 8 MiB and 300 file entries.
    m_disk = new SmallDisk;
    QVERIFY(m_disk->mount(m_app->filePath(QStringLiteral("disk")), 8 * 1024 * 1024, 300));
    Settings().setSaveFileDirPath(m_disk->path());
    LoginUser::setUserLoginWXId(QStringLiteral("teacher-1"));
    m_view = new BoardView;
    m_view->resize(1920, 1080);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // The day list of its first page is written before the disk is looked at.
    QVERIFY(m_view->contentWriter()->waitForIdle(5000));
}

void TestBoardListCloud::cleanup()
{
    delete m_view;
    m_view = nullptr;
    QVERIFY(BoardScene::waitForSaves(10000));
    LoginUser::setUserLoginWXId(QString());
    Settings().setSaveFileDirPath(m_saveDirBefore);
    delete m_disk;
    m_disk = nullptr;
}

void TestBoardListCloud::cleanupTestCase()
{
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

QString TestBoardListCloud::putIndexedPage(int id, const QDateTime &created, int pictures, int pictureBytes)
{
    const QString name = created.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(id, 2, 10, QChar('0'));
    const QString key = QStringLiteral("BraskoSaves/%1/P-OTHER/%2/").arg(created.toString("yyyyMMdd"), name);
    const QString folder = m_store.filePath(QStringLiteral("braskosave/") + key);
    const QStringList names = cloudpage::pictureNames(name, pictures);
    for (const QString &picture : names)
        writeFile(folder + picture, QByteArray(pictureBytes, 'p'));
    writeFile(folder + name + ".xml", cloudpage::stateNaming(id, created.toString("yyyyMMddhhmmss"), names));
    writeFile(folder + name + ".jpg", "\xff\xd8\xff\xe0 picture of " + name.toLatin1());
    const QString image = m_storage.baseUrl() + "/braskosave/" + key + name + ".jpg";
    return cloudpage::indexPage(m_web, image, created) ? key : QString();
}

int TestBoardListCloud::gets(const QString &keyStart) const
{
    int n = 0;
    for (const QJsonValue &v : m_storage.requestLog()) {
        const QJsonObject e = v.toObject();
        n += e.value("method").toString() == QLatin1String("GET") &&
             e.value("path").toString().startsWith("/braskosave/" + keyStart);
    }
    return n;
}

void TestBoardListCloud::chooseMineDay(const QDate &day)
{
    m_view->onBoardList();
    QCOMPARE(list()->ui->stackedWidget->currentWidget(), list()->ui->pageMyBoard);
    list()->onSetCheckDate(day);
}

QStringList TestBoardListCloud::filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// A day whose page names 2,000 tiny pictures, against a disk of 300 file entries: the download
// takes no entry of those kept free, stops there, leaves nothing of the day on the disk, and
// the teacher is told why.
void TestBoardListCloud::dayBeyondTheDiskIsRefusedAndTold()
{
    const QString key = putIndexedPage(7, kDay1, 2000, 64);
    QVERIFY(!key.isEmpty());
    const QString folder = BaseScene::getMyBlackBoardDirByDate(kDay1.date()).path();
    QVERIFY(folder.startsWith(m_disk->path()));
    const qint64 entriesFree = m_disk->fileEntriesFree();
    // A twentieth of the disk's entries is kept free.
    const qint64 room = entriesFree - 300 / 20;
    const QString shown = QDir::toNativeSeparators(folder);
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("打开云端板书"), QString::fromUtf8("磁盘可容纳的文件太少"),
          QString::fromUtf8("2026-03-09 的云端板书未能下载:%1 所在磁盘能再容纳的文件太少,其中一部分为您自己的内容保留。"
                            "请删除其中的一些文件。已下载的部分已删除,您自己的板书未受影响。")
              .arg(shown),
          QString::fromUtf8("知道了")}},
        {"en",
         {"Open cloud board", "Too few files fit on the disk",
          QStringLiteral("The cloud pages of 2026-03-09 were not downloaded: the disk of %1 can hold too few more "
                         "files, and some are kept free for your own work. Delete some files on it. What had come "
                         "of them was removed; your own pages are untouched.")
              .arg(shown),
          "Got it"}}};
    QVERIFY(BothLanguages::run([&](const QString &language) {
        QVERIFY(m_storage.reset());
        ModalBoxReader reader(QStringLiteral("boardlist_cloud_day_refused_%1").arg(language));
        chooseMineDay(kDay1.date());
        QVERIFY(reader.wait(kWorkTimeoutMs));
        QCOMPARE(reader.texts(), expected.value(language));
        // Nothing of the day is left, and nothing was asked for past the disk's room.
        QCOMPARE(filesUnder(folder), QStringList());
        QCOMPARE(m_disk->fileEntriesFree(), entriesFree);
        const int asked = gets(key);
        QVERIFY2(asked <= room + 1 && asked >= room - 2, qPrintable(QString::number(asked)));
        QVERIFY(list()->myViews().isEmpty());
    }));
}

// A day asked for while another downloads: the download under way stops (its thread ends, and
// nothing of its day is asked for or written any more), only one download runs at a time, and
// the newer day shows.
void TestBoardListCloud::anotherDayStopsTheDownload()
{
    const QString slowKey = putIndexedPage(7, kDay1, 200, 1024);
    QVERIFY(!putIndexedPage(4, kDay2, 0, 0).isEmpty());
    // Every picture of the first day is slow to come.
    QVERIFY(m_storage.setFault({{"mode", "delay"}, {"path", "/braskosave/" + slowKey + "260309"}, {"delayMs", 50}}));
    const QString firstFolder = BaseScene::getMyBlackBoardDirByDate(kDay1.date()).path();
    chooseMineDay(kDay1.date());
    QVERIFY(waitUntil([&] { return filesUnder(firstFolder).size() >= 8; }, 20000));
    QPointer<DownloadBoardPageThread> first = list()->cloud()->download();
    QVERIFY(first && first->isRunning());

    list()->onSetCheckDate(kDay2.date());
    QVERIFY(waitUntil([&] { return !first || first->isFinished(); }, 5000));
    const QStringList written = filesUnder(firstFolder);
    const int asked = gets(slowKey);
    QVERIFY2(asked < 202, qPrintable(QString::number(asked)));
    int running = 0;
    for (DownloadBoardPageThread *t : list()->cloud()->findChildren<DownloadBoardPageThread *>())
        running += t->isRunning();
    QVERIFY(running <= 1);

    QVERIFY(waitUntil(
        [this] {
            return list()->myScenes().size() == 1 && list()->myScenes().first()->createTime() == kDay2 &&
                   list()->myViews().size() == 1;
        },
        15000));
    QCOMPARE(filesUnder(firstFolder), written);
    QCOMPARE(gets(slowKey), asked);
    QCOMPARE(m_view->boardScene(), list()->myScenes().first());
}

// The board goes while a day downloads: the download stops and is left to end on its own,
// counted until it has (the program's end waits for it), and writes nothing after.
void TestBoardListCloud::boardGoneWhileADayDownloads()
{
    const QString slowKey = putIndexedPage(7, kDay1, 200, 1024);
    QVERIFY(m_storage.setFault({{"mode", "delay"}, {"path", "/braskosave/" + slowKey + "260309"}, {"delayMs", 50}}));
    const QString folder = BaseScene::getMyBlackBoardDirByDate(kDay1.date()).path();
    chooseMineDay(kDay1.date());
    QVERIFY(waitUntil([&] { return filesUnder(folder).size() >= 8; }, 20000));
    QPointer<DownloadBoardPageThread> download = list()->cloud()->download();
    QVERIFY(download && download->isRunning());

    // Read as the cloud part of the board goes, just after it let the download go: the count
    // first, then whether the thread runs. A download that has ended (it may, at once) is let
    // go; one that still runs is counted.
    int counted = -1;
    bool runs = false;
    connect(list()->cloud(), &QObject::destroyed, this, [&] {
        counted = DetachedThreads::running();
        runs = download && download->isRunning();
    });
    delete m_view;
    m_view = nullptr;
    QVERIFY(download);
    QVERIFY2(counted == 1 || (counted == 0 && !runs),
             qPrintable(QStringLiteral("%1 counted, the download %2").arg(counted).arg(runs ? "runs" : "ended")));
    QVERIFY(DetachedThreads::waitAll(kWorkTimeoutMs));
    const QStringList written = filesUnder(folder);
    const int asked = gets(slowKey);
    QVERIFY2(asked < 202, qPrintable(QString::number(asked)));
    // It frees itself once the event loop runs.
    QVERIFY(waitUntil([&] { return !download; }, kWorkTimeoutMs));
    QCOMPARE(filesUnder(folder), written);
    QCOMPARE(gets(slowKey), asked);
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestBoardListCloud>(argc, argv);
}

#include "test_boardlistcloud.moc"
