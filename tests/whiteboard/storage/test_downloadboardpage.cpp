#include "AppFolder.h"
#include "BoardFolders.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "CloudPageFixture.h"
#include "DownloadBoardPageThread.h"
#include "ResizeablePixmapItem.h"
#include "SaveBoardPageThread.h"
#include "SceneStateFile.h"
#include "Settings.h"
#include "SharpLineItem.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

// Cloud pages downloaded from the public upload bucket of the local object storage: what
// counts as a download, what is kept on failure, which names are refused, a page with an
// inserted picture saved by one installation and opened by another, and a day bounded by its
// allowance and its disk (small filesystems mounted in a mount namespace of the test's own).
class TestDownloadBoardPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void downloads_data();
    void downloads();
    void badNamesRefused_data();
    void badNamesRefused();
    void picturesBesideTheStateFile();
    void pageWithPictureOpensOnAnotherInstallation_data();
    void pageWithPictureOpensOnAnotherInstallation();
    void dayBoundedByAllowanceAndDisk_data();
    void dayBoundedByAllowanceAndDisk();
    void writeFailureNamesItsCause();
    void stoppedDownloadWritesNothingMore();

private:
    QString url(const QString &key) const { return m_server.baseUrl() + QStringLiteral("/braskosave/") + key; }
    bool putObject(const QString &key, const QByteArray &data) const
    {
        return writeFile(m_store.filePath(QStringLiteral("braskosave/") + key), data);
    }
    // The record of page 26030907 as the board list makes it from a day query.
    MyBoardInfo record(const QString &imageKey, const QString &time = QStringLiteral("20260309101500")) const;
    QString cloudFolder() const { return BoardFolders::getMyBlackBoardDirByDate(QDate(2026, 3, 9)).path(); }
    QStringList gets() const;
    static QStringList filesUnder(const QString &dir);
    static QByteArray stateFileWithPictures(const QStringList &names, QList<QByteArray> *pictures);
    // Page 260309<id> in the storage: its picture and a state file naming pictures copies of
    // it, of which the first stored are stored (pictureBytes each); its record.
    MyBoardInfo putPage(int id, int pictures, int stored, int pictureBytes);
    int getCount() const { return gets().size(); }

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_server;
};

static const char *kKeyId = "BRASKOTESTKEY001";
static const char *kSecret = "BraskoTestSecret0123456789wxyz";
static const QString kFolderKey = QStringLiteral("BraskoSaves/20260309/P-DEVICE/26030907/");

void TestDownloadBoardPage::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY2(m_server.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_server.output()));
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), m_server.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssAccessKeyId"), QLatin1String(kKeyId));
    ini.setValue(QStringLiteral("Deployment/OssAccessKeySecret"), QLatin1String(kSecret));
    ini.setValue(QStringLiteral("Deployment/UploadBucketPublicUrl"),
                 m_server.baseUrl() + QStringLiteral("/braskosave/"));
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), QStringLiteral("http://127.0.0.1:9"));
    ini.sync();
}

void TestDownloadBoardPage::init()
{
    QVERIFY(m_server.reset());
    QVERIFY(QDir(m_app->filePath(QStringLiteral("BraskoSaves"))).removeRecursively());
    QVERIFY(QDir(m_store.filePath(QStringLiteral("braskosave/BraskoSaves"))).removeRecursively());
}

void TestDownloadBoardPage::cleanupTestCase()
{
    m_server.stop();
    delete m_app;
}

MyBoardInfo TestDownloadBoardPage::record(const QString &imageKey, const QString &time) const
{
    MyBoardInfo info;
    info.totalCount = 1;
    info.id = 42;
    info.imgPath = url(imageKey);
    info.xmlPath = MyBoardInfo::xmlPathFor(info.imgPath);
    info.time = time;
    info.localXmlPath = QStringLiteral("/given/by/the/list.xml");
    return info;
}

QStringList TestDownloadBoardPage::gets() const
{
    QStringList out;
    for (const QJsonValue &v : m_server.requestLog()) {
        if (v.toObject().value("method").toString() == QLatin1String("GET"))
            out << v.toObject().value("path").toString().mid(QStringLiteral("/braskosave/").size());
    }
    return out;
}

QStringList TestDownloadBoardPage::filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// A state file of page 26030907 with one inserted picture per name (as the page save
// writes them, then renamed in the file), and the pictures' bytes.
QByteArray TestDownloadBoardPage::stateFileWithPictures(const QStringList &names, QList<QByteArray> *pictures)
{
    QTemporaryDir dir;
    SceneState state;
    state.id = 7;
    state.createTime = QDateTime(QDate(2026, 3, 9), QTime(10, 15));
    state.updateTime = state.createTime;
    state.rect = QRectF(0, 0, 5760, 3240);
    state.bgColor = QColor(10, 40, 30);
    state.bgStyle = 0;
    for (int i = 0; i < names.size(); ++i) {
        QImage image(24 + i, 16, QImage::Format_RGB32);
        image.fill(QColor(40 * i, 200, 255 - 40 * i));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures->append(png);
        PixmapItemState p;
        p.type = ResizeablePixmapItemType;
        p.rect = QRectF(0, 0, 240, 160);
        p.pos = QPointF(300 + 300 * i, 400);
        p.filePath = QStringLiteral("inserted.png");
        p.data = png;
        state.pixmapItems.append(p);
    }
    const QString path = dir.filePath(QStringLiteral("26030907.xml"));
    if (!writeSceneStateFile(&state, path))
        return QByteArray();
    QByteArray xml = readFile(path);
    for (int i = 0; i < names.size(); ++i)
        xml.replace(QStringLiteral("\"26030907_picture_%1.png\"").arg(i + 1).toUtf8(), "\"" + names[i].toUtf8() + "\"");
    return xml;
}

void TestDownloadBoardPage::downloads_data()
{
    QTest::addColumn<QJsonObject>("imageFault"); // fault rule on the picture ({} = none)
    QTest::addColumn<QJsonObject>("stateFault");
    QTest::addColumn<bool>("stateInStorage");
    QTest::addColumn<bool>("recordSet");
    QTest::addColumn<bool>("newImage"); // else the earlier file is still there
    QTest::addColumn<bool>("newState");
    QTest::addColumn<QString>("why"); // the failure in the log

    const QJsonObject none;
    const QJsonObject errorPage{{"mode", "status"}, {"status", 404}, {"body", "<html>no such page</html>"}};
    const QJsonObject serverError{{"mode", "status"}, {"status", 500}, {"body", "internal error"}};
    const QJsonObject empty{{"mode", "empty"}};
    const QJsonObject cut{{"mode", "cut"}};
    const QJsonObject hang{{"mode", "hang"}, {"delayMs", 20000}};
    QTest::newRow("both arrive") << none << none << true << true << true << true << QString();
    QTest::newRow("error page with a body")
        << errorPage << none << true << false << false << true << "26030907.jpg failed: HTTP status 404";
    QTest::newRow("empty body") << empty << none << true << false << false << true
                                << "26030907.jpg failed: empty answer";
    QTest::newRow("answer cut short") << cut << none << true << false << false << true
                                      << "26030907.jpg failed: network error RemoteHostClosedError (2)";
    // Asked for as it is, it comes as gzip of 32 KB that would inflate to 32 MiB.
    const QJsonObject encoded{{"mode", "gzip"}, {"bytes", 32.0 * 1024 * 1024}};
    QTest::newRow("answer encoded though not asked for")
        << encoded << none << true << false << false << true
        << "26030907.jpg failed: encoded as gzip, which was not asked for";
    QTest::newRow("picture ok, state file refused")
        << none << serverError << true << false << true << false << "26030907.xml failed: HTTP status 500";
    QTest::newRow("picture ok, no state file in storage")
        << none << none << false << false << true << false << "26030907.xml failed: HTTP status 404";
    QTest::newRow("picture ok, state file times out")
        << none << hang << true << false << true << false << "26030907.xml failed: time-out";
}

void TestDownloadBoardPage::downloads()
{
    QFETCH(QJsonObject, imageFault);
    QFETCH(QJsonObject, stateFault);
    QFETCH(bool, stateInStorage);
    QFETCH(bool, recordSet);
    QFETCH(bool, newImage);
    QFETCH(bool, newState);
    QFETCH(QString, why);
    const int logStart = appLog(m_app->path()).size();

    QList<QByteArray> none;
    const QByteArray picture = QByteArray("\xff\xd8\xff\xe0 page picture ") + QByteArray(5000, 'p');
    const QByteArray state = stateFileWithPictures({}, &none);
    QVERIFY(!state.isEmpty());
    QVERIFY(putObject(kFolderKey + "26030907.jpg", picture));
    if (stateInStorage)
        QVERIFY(putObject(kFolderKey + "26030907.xml", state));
    if (!imageFault.isEmpty()) {
        imageFault.insert("path", "/braskosave/" + kFolderKey + "26030907.jpg");
        QVERIFY(m_server.setFault(imageFault));
    }
    if (!stateFault.isEmpty()) {
        stateFault.insert("path", "/braskosave/" + kFolderKey + "26030907.xml");
        QVERIFY(m_server.setFault(stateFault));
    }
    // An earlier download of the page.
    const QString localImage = cloudFolder() + QStringLiteral("/26030907.jpg");
    const QString localState = cloudFolder() + QStringLiteral("/26030907.xml");
    QVERIFY(writeFile(localImage, "earlier picture"));
    QVERIFY(writeFile(localState, "earlier state"));

    const MyBoardInfo given = record(kFolderKey + "26030907.jpg");
    DownloadBoardPageThread t;
    t.setTimeoutMs(700);
    t.setBoardInfoList({given});
    QElapsedTimer timer;
    timer.start();
    t.start();
    QVERIFY(t.wait(15000));
    QVERIFY(timer.elapsed() < 6000);
    QList<MyBoardInfo> back;
    t.getBoardInfoList(back);

    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].imgPath, given.imgPath);
    if (recordSet) {
        QCOMPARE(back[0].localImgPath, localImage);
        QCOMPARE(back[0].localXmlPath, localState);
    } else {
        QCOMPARE(back[0].localImgPath, QString());
        QCOMPARE(back[0].localXmlPath, given.localXmlPath);
    }
    QCOMPARE(readFile(localImage), newImage ? picture : QByteArray("earlier picture"));
    QCOMPARE(readFile(localState), newState ? state : QByteArray("earlier state"));
    // No temporary file is left beside them.
    QCOMPARE(QDir(cloudFolder()).entryList(QDir::Files | QDir::Hidden), (QStringList{"26030907.jpg", "26030907.xml"}));
    if (!why.isEmpty())
        QVERIFY2(appLog(m_app->path()).mid(logStart).contains("download cloud page file " + why.toUtf8()),
                 qPrintable(why));
}

void TestDownloadBoardPage::badNamesRefused_data()
{
    QTest::addColumn<QString>("imageKey");
    QTest::addColumn<QString>("stateUrlSuffix"); // replaces the state file URL's end ("" = as the list makes it)
    QTest::addColumn<QString>("time");
    const QString t = QStringLiteral("20260309101500");
    QTest::newRow("picture outside the folder") << kFolderKey + "x/../../../evil.jpg"
                                                << "" << t;
    QTest::newRow("name with a query") << kFolderKey + "26030907.jpg?v=1"
                                       << "" << t;
    QTest::newRow("short name") << kFolderKey + "7.jpg"
                                << "" << t;
    QTest::newRow("state file under a picture name") << kFolderKey + "26030907.jpg"
                                                     << "26030907.jpg" << t;
    QTest::newRow("state file outside the folder") << kFolderKey + "26030907.jpg"
                                                   << "26030907/../.xml" << t;
    QTest::newRow("files of two pages") << kFolderKey + "26030907.jpg"
                                        << "26030908.xml" << t;
    QTest::newRow("time that is no time") << kFolderKey + "26030907.jpg"
                                          << ""
                                          << "2026-03-09 10:15";
}

void TestDownloadBoardPage::badNamesRefused()
{
    QFETCH(QString, imageKey);
    QFETCH(QString, stateUrlSuffix);
    QFETCH(QString, time);
    MyBoardInfo given = record(imageKey, time);
    if (!stateUrlSuffix.isEmpty())
        given.xmlPath = url(kFolderKey + stateUrlSuffix);
    DownloadBoardPageThread t;
    t.setBoardInfoList({given});
    t.start();
    QVERIFY(t.wait(15000));
    QList<MyBoardInfo> back;
    t.getBoardInfoList(back);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].localImgPath, QString());
    QCOMPARE(back[0].localXmlPath, given.localXmlPath);
    QCOMPARE(gets(), QStringList());
    QCOMPARE(filesUnder(m_app->path()).filter(QStringLiteral("/BraskoSaves/")), QStringList());
    QVERIFY(QString::fromUtf8(appLog(m_app->path())).contains(QStringLiteral("cloud page 42 refused")));
}

void TestDownloadBoardPage::picturesBesideTheStateFile()
{
    // The state file names its pictures; only plain copies of this page are fetched, from
    // beside the state file, into the folder of the page.
    QList<QByteArray> pictures;
    const QStringList names{"26030907_picture_1.png", "26030908_picture_1.png", "notes.sh", "26030907_picture_4.png",
                            "26030907_picture_5.jpg"};
    const QByteArray state = stateFileWithPictures(names, &pictures);
    QVERIFY(putObject(kFolderKey + "26030907.jpg", "picture"));
    QVERIFY(putObject(kFolderKey + "26030907.xml", state));
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] != QLatin1String("26030907_picture_4.png")) // missing in storage
            QVERIFY(putObject(kFolderKey + names[i], pictures[i]));
    }
    // The last one is refused by the storage.
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "status"},
                                          {"status", 403},
                                          {"body", "denied"},
                                          {"path", "/braskosave/" + kFolderKey + "26030907_picture_5.jpg"}}));
    QVERIFY(writeFile(cloudFolder() + "/26030907_picture_5.jpg", "earlier copy"));
    // What earlier downloads killed before their renames left beside the page's files goes.
    for (const char *leftover : {"/26030907.xml.AbqrCd", "/26030907_picture_1.png.ZxmnYw", "/26030907_picture_5.jpg.QqabWw"})
        QVERIFY(writeFile(cloudFolder() + QLatin1String(leftover), "cut short"));

    DownloadBoardPageThread t;
    t.setBoardInfoList({record(kFolderKey + "26030907.jpg")});
    t.start();
    QVERIFY(t.wait(15000));
    QList<MyBoardInfo> back;
    t.getBoardInfoList(back);

    // A missing picture does not keep the page from opening.
    QCOMPARE(back[0].localXmlPath, cloudFolder() + "/26030907.xml");
    QCOMPARE(gets(), (QStringList{kFolderKey + "26030907.jpg", kFolderKey + "26030907.xml",
                                  kFolderKey + "26030907_picture_1.png", kFolderKey + "26030907_picture_4.png",
                                  kFolderKey + "26030907_picture_5.jpg"}));
    QCOMPARE(readFile(cloudFolder() + "/26030907_picture_1.png"), pictures[0]);
    QCOMPARE(readFile(cloudFolder() + "/26030907_picture_5.jpg"), QByteArray("earlier copy"));
    QCOMPARE(QDir(cloudFolder()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"26030907.jpg", "26030907.xml", "26030907_picture_1.png", "26030907_picture_5.jpg"}));
}

void TestDownloadBoardPage::pageWithPictureOpensOnAnotherInstallation_data()
{
    QTest::addColumn<int>("pageId");
    QTest::newRow("page 7") << 7;
    // From 100 on a page's name has more than 8 digits.
    QTest::newRow("page 100") << 100;
    QTest::newRow("page 2147483647") << 2147483647;
}

void TestDownloadBoardPage::pageWithPictureOpensOnAnotherInstallation()
{
    QFETCH(int, pageId);
    QImage inserted(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < inserted.height(); ++y) {
        for (int x = 0; x < inserted.width(); ++x)
            inserted.setPixelColor(x, y, QColor(x * 5, y * 7, 120));
    }
    const QString source = m_app->filePath(QStringLiteral("photo.png"));
    QVERIFY(inserted.save(source, "PNG"));

    // Installation A saves a page with the picture on it.
    const QDateTime created(QDate(2026, 3, 9), QTime(11, 0, 0));
    QString imageKey;
    {
        BoardScene page;
        page.setId(pageId);
        page.setCreateTime(created);
        page.setSceneRect(0, 0, 5760, 3240);
        auto *line = new SharpLineItem();
        line->setPen(QPen(Qt::white, 4));
        line->setPoints({QPointF(200, 200), QPointF(900, 600), QPointF(1500, 300)});
        page.addItem(line);
        auto *item = new ResizeablePixmapItem;
        item->setRect(QRectF(0, 0, 480, 320));
        item->setPixmapFile(source);
        page.addItem(item);
        item->setPos(2000, 1000);
        SaveBoardPageThread save;
        QList<QVariantList> uploaded;
        connect(
            &save, &SaveBoardPageThread::imageFileUploaded, &save,
            [&](QString key, bool ok, QString, qlonglong) {
                uploaded << QVariantList{key, ok};
            },
            Qt::DirectConnection);
        save.setScene(&page);
        save.start();
        QVERIFY(save.wait(30000));
        QCOMPARE(uploaded.size(), 1);
        QVERIFY(uploaded[0][1].toBool());
        imageKey = uploaded[0][0].toString();
    }

    // Installation B gets the page's record from its day query and downloads it.
    TestAppDir other;
    QVERIFY(!m_app->path().isEmpty() && other.path() != m_app->path());
    MyBoardInfo info;
    info.id = 9;
    info.imgPath = url(imageKey);
    info.xmlPath = MyBoardInfo::xmlPathFor(info.imgPath);
    info.time = created.toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString name = QStringLiteral("260309%1").arg(pageId, 2, 10, QLatin1Char('0'));
    QVERIFY(info.xmlPath.endsWith(QLatin1Char('/') + name + QStringLiteral(".xml")));
    info.localXmlPath = cloudFolder() + QLatin1Char('/') + name + QStringLiteral(".xml");
    QVERIFY(info.localXmlPath.startsWith(other.path()));
    DownloadBoardPageThread t;
    t.setBoardInfoList({info});
    t.start();
    QVERIFY(t.wait(30000));
    QList<MyBoardInfo> back;
    t.getBoardInfoList(back);
    QCOMPARE(back[0].localXmlPath, info.localXmlPath);

    SceneState state;
    QVERIFY(readSceneStateFile(back[0].localXmlPath, &state));
    BoardScene page;
    page.applySceneState(&state);
    ResizeablePixmapItem *shown = nullptr;
    for (QGraphicsItem *item : page.items()) {
        if (item->type() == ResizeablePixmapItemType)
            shown = static_cast<ResizeablePixmapItem *>(item);
    }
    QVERIFY2(shown, "the inserted picture is missing from the page");
    QVERIFY(shown->pixmapFilePath().startsWith(other.path()));
    // Decoded on a worker: shown once it ended.
    QTRY_COMPARE_WITH_TIMEOUT(shown->pixmap().toImage().convertToFormat(QImage::Format_RGB32), inserted, 30000);
    QCOMPARE(shown->pos(), QPointF(2000, 1000));
    QVERIFY(QFileInfo::exists(cloudFolder() + QLatin1Char('/') + name + QStringLiteral("_picture_1.png")));
}

MyBoardInfo TestDownloadBoardPage::putPage(int id, int pictures, int stored, int pictureBytes)
{
    const QString name = QStringLiteral("260309%1").arg(id, 2, 10, QLatin1Char('0'));
    const QString folderKey = QStringLiteral("BraskoSaves/20260309/P-DEVICE/%1/").arg(name);
    const QStringList names = cloudpage::pictureNames(name, pictures);
    for (int n = 0; n < stored; ++n)
        putObject(folderKey + names[n], QByteArray(pictureBytes, char('a' + n % 26)));
    putObject(folderKey + name + ".xml", cloudpage::stateNaming(id, QStringLiteral("20260309101500"), names));
    putObject(folderKey + name + ".jpg", "\xff\xd8\xff\xe0 picture of " + name.toLatin1());
    MyBoardInfo info = record(folderKey + name + ".jpg");
    info.id = id;
    return info;
}

void TestDownloadBoardPage::dayBoundedByAllowanceAndDisk_data()
{
    QTest::addColumn<qint64>("diskBytes");
    QTest::addColumn<int>("diskEntries");
    QTest::addColumn<QString>("disk"); // "fits", "full" (no byte left), "read-only"
    QTest::addColumn<int>("pictures"); // named by the day's second page, all stored
    QTest::addColumn<int>("pictureBytes");
    QTest::addColumn<int>("maxFiles"); // the day's allowance (0: the program's own)
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("cause"); // of the disk
    QTest::addColumn<QString>("why"); // in the log
    QTest::addColumn<int>("gets"); // -1: up to the disk's bound
    QTest::addColumn<qint64>("kept"); // kept free on the disk: a twentieth of its entries or bytes

    const qint64 mb = 1024 * 1024;
    const int disk = CloudDayAllowance::Disk;
    QTest::newRow("tiny pictures use up the file entries")
        << 32 * mb << 400 << "fits" << 500 << 64 << 0 << qint64(0) << disk << int(WriteFailure::NoFileEntries)
        << "no file entries left" << -1 << qint64(400 / 20);
    QTest::newRow("pictures use up the bytes") << 2 * mb << 10000 << "fits" << 1000 << 16384 << 0 << qint64(0) << disk
                                               << int(WriteFailure::NoRoom) << "no room left" << -1 << 2 * mb / 20;
    QTest::newRow("a disk full from the start") << 2 * mb << 10000 << "full" << 10 << 64 << 0 << qint64(0) << disk
                                                << int(WriteFailure::NoRoom) << "no room left" << 1 << qint64(0);
    QTest::newRow("a read-only disk") << 2 * mb << 10000 << "read-only" << 10 << 64 << 0 << qint64(0) << disk
                                      << int(WriteFailure::ReadOnly) << "not writable" << 1 << qint64(0);
    // The first page's four files, then the second page's picture and state file: its pictures
    // are not asked for.
    QTest::newRow("a page naming more pictures than the day has left")
        << 32 * mb << 10000 << "fits" << 100 << 64 << 60 << CloudDayAllowance::dayBytes << int(CloudDayAllowance::DayFiles)
        << int(WriteFailure::None) << "more files than the day's 60" << 6 << qint64(0);
    QTest::newRow("a page naming more pictures than a day may hold")
        << 32 * mb << 10000 << "fits" << CloudDayAllowance::dayFiles << 64 << 0 << qint64(0)
        << int(CloudDayAllowance::DayFiles) << int(WriteFailure::None)
        << QStringLiteral("more files than the day's %1").arg(CloudDayAllowance::dayFiles) << 6 << qint64(0);
    // 4 files of the first page, 2 of the second, then 15 pictures of 16 KiB fit in 256 KiB.
    QTest::newRow("pictures beyond the day's bytes") << 32 * mb << 10000 << "fits" << 100 << 16384 << 0 << qint64(256 * 1024)
                                                     << int(CloudDayAllowance::DayBytes) << int(WriteFailure::None)
                                                     << "more bytes than the day's 262144" << 22 << qint64(0);
}

// A day whose second page names more pictures than fit: the files are counted before each is
// written; the day stops at the bound (nothing written past it), whatever it wrote of the day
// (the first page's files too) is removed, and nothing else in the folder is; the log names
// the cause.
void TestDownloadBoardPage::dayBoundedByAllowanceAndDisk()
{
    QFETCH(qint64, diskBytes);
    QFETCH(int, diskEntries);
    QFETCH(QString, disk);
    QFETCH(int, pictures);
    QFETCH(int, pictureBytes);
    QFETCH(int, maxFiles);
    QFETCH(qint64, maxBytes);
    QFETCH(int, refusal);
    QFETCH(int, cause);
    QFETCH(QString, why);
    QFETCH(int, gets);
    QFETCH(qint64, kept);

    SmallDisk small;
    QVERIFY(small.mount(m_app->filePath(QStringLiteral("disk")), diskBytes, diskEntries));
    const QString saveDirBefore = Settings().saveFileDirPath();
    Settings().setSaveFileDirPath(small.path());
    const auto restore = qScopeGuard([&] { Settings().setSaveFileDirPath(saveDirBefore); });
    QVERIFY(cloudFolder().startsWith(small.path()));
    // What lay in the folder before: another page's copy and a file of someone's.
    QVERIFY(writeFile(cloudFolder() + "/26030905.xml", "an earlier copy"));
    QVERIFY(writeFile(cloudFolder() + "/notes.txt", "notes"));
    const QList<MyBoardInfo> day{putPage(7, 2, 2, 64), putPage(8, pictures, qMin(pictures, 1000), pictureBytes)};
    if (disk == QLatin1String("full"))
        QVERIFY(small.fillBytes());
    if (disk == QLatin1String("read-only"))
        QVERIFY(small.setReadOnly(true));
    const qint64 bytesFree = small.bytesFree();
    const qint64 entriesFree = small.fileEntriesFree();
    const int logStart = appLog(m_app->path()).size();

    DownloadBoardPageThread t;
    if (maxFiles || maxBytes)
        t.setAllowance(CloudDayAllowance(maxFiles ? maxFiles : CloudDayAllowance::dayFiles,
                                         maxBytes ? maxBytes : CloudDayAllowance::dayBytes));
    t.setBoardInfoList(day);
    t.start();
    // Hundreds of files one after another: waited for as long as the storage is asked for
    // more of them (a busy machine under the sanitizers takes its time), stopped if it is not.
    const auto stopThread = qScopeGuard([&] {
        t.stop();
        t.wait();
    });
    int asked = -1;
    QElapsedTimer still;
    while (!t.wait(2000)) {
        if (getCount() != asked) {
            asked = getCount();
            still.restart();
        }
        QVERIFY2(still.elapsed() < 30000,
                 qPrintable(QStringLiteral("nothing asked for in 30 s after %1 files").arg(asked)));
    }
    QList<MyBoardInfo> back;
    t.getBoardInfoList(back);

    QCOMPARE(int(t.refusal()), refusal);
    QCOMPARE(int(t.diskFailure().cause()), cause);
    const int written = t.allowance().files();
    if (gets >= 0) {
        QCOMPARE(getCount(), gets);
    } else {
        // Up to the room left beyond what is kept free, and not a file more.
        QCOMPARE(getCount(), written + 1);
        if (cause == WriteFailure::NoFileEntries) {
            const qint64 room = entriesFree - kept;
            QVERIFY2(written <= room && written >= room - 2, qPrintable(QString::number(written)));
        } else {
            const qint64 room = bytesFree - kept;
            const qint64 taken = t.allowance().bytes();
            QVERIFY2(taken <= room && taken > room - 4 * pictureBytes, qPrintable(QString::number(taken)));
        }
    }
    if (disk == QLatin1String("read-only"))
        QVERIFY(small.setReadOnly(false));
    // Nothing of the day is left, and everything else is.
    QCOMPARE(QDir(cloudFolder()).entryList(QDir::Files | QDir::Hidden), (QStringList{"26030905.xml", "notes.txt"}));
    QCOMPARE(readFile(cloudFolder() + "/26030905.xml"), QByteArray("an earlier copy"));
    for (const MyBoardInfo &info : back)
        QCOMPARE(info.localImgPath, QString());
    const QString log = QString::fromUtf8(appLog(m_app->path()).mid(logStart));
    const QString line = QStringLiteral("cloud day 20260309 stopped: %1").arg(why);
    QVERIFY2(log.contains(line), qPrintable(log.right(600)));
    QVERIFY(log.contains(QStringLiteral("the %1 files it wrote removed").arg(written)));
}

// A file that cannot be written is logged with its cause, whichever road told it: the disk
// before the write, or the write itself.
void TestDownloadBoardPage::writeFailureNamesItsCause()
{
    SmallDisk small;
    QVERIFY(small.mount(m_app->filePath(QStringLiteral("disk")), 2 * 1024 * 1024, 1000));
    const QString saveDirBefore = Settings().saveFileDirPath();
    Settings().setSaveFileDirPath(small.path());
    const auto restore = qScopeGuard([&] { Settings().setSaveFileDirPath(saveDirBefore); });
    const MyBoardInfo page = putPage(7, 0, 0, 0);
    const int logStart = appLog(m_app->path()).size();

    // A folder stands where the page's picture goes: that file fails, the day goes on.
    QVERIFY(QDir().mkpath(cloudFolder() + "/26030907.jpg"));
    DownloadBoardPageThread first;
    first.setBoardInfoList({page});
    first.start();
    QVERIFY(first.wait(15000));
    QCOMPARE(int(first.refusal()), int(CloudDayAllowance::Fits));
    QVERIFY(QDir(cloudFolder()).rmdir("26030907.jpg"));

    // No room left: the day stops before its first file.
    QVERIFY(small.fillBytes());
    DownloadBoardPageThread second;
    second.setBoardInfoList({page});
    second.start();
    QVERIFY(second.wait(15000));
    QCOMPARE(int(second.refusal()), int(CloudDayAllowance::Disk));

    const QString log = QString::fromUtf8(appLog(m_app->path()).mid(logStart));
    QVERIFY2(log.contains("download cloud page file 26030907.jpg failed: write failed: "), qPrintable(log));
    QVERIFY(!log.contains("Unknown error"));
    QVERIFY(log.contains("download cloud page file 26030907.jpg failed: no room left"));
    QVERIFY(log.contains(QStringLiteral("cloud day 20260309 stopped: no room left in %1").arg(cloudFolder())));
}

// A stopped download drops the answer it waits for and writes nothing more; what it wrote stays
// whole.
void TestDownloadBoardPage::stoppedDownloadWritesNothingMore()
{
    const MyBoardInfo page = putPage(7, 300, 300, 2048);
    // The tenth picture never comes; every other one is slow.
    const QString pictures = "/braskosave/BraskoSaves/20260309/P-DEVICE/26030907/26030907_picture_";
    QVERIFY(m_server.setFault({{"mode", "hang"}, {"path", pictures + "10.png"}, {"delayMs", 60000}}));
    QVERIFY(m_server.setFault({{"mode", "delay"}, {"path", pictures}, {"delayMs", 40}}));
    DownloadBoardPageThread t;
    t.setBoardInfoList({page});
    t.start();
    auto written = [this] { return QDir(cloudFolder()).entryList({"26030907_picture_*"}, QDir::Files); };
    QVERIFY(waitUntil([&] { return written().size() == 9 && getCount() == 12; }, 20000));
    QElapsedTimer timer;
    timer.start();
    t.stop();
    QVERIFY(t.wait(10000));
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(getCount(), 12);
    QCOMPARE(written().size(), 9);
    QCOMPARE(int(t.refusal()), int(CloudDayAllowance::Fits));
    QCOMPARE(t.allowance().files(), 11);
    for (const QString &name : written())
        QCOMPARE(readFile(cloudFolder() + "/" + name).size(), 2048);
    QList<MyBoardInfo> back;
    t.getBoardInfoList(back);
    QCOMPARE(back[0].localImgPath, QString());
    QVERIFY(appLog(m_app->path()).contains("cloud day 20260309: download stopped"));
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestDownloadBoardPage>(argc, argv);
}
#include "test_downloadboardpage.moc"
