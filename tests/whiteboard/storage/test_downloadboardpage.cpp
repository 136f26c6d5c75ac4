#include "AppFolder.h"
#include "BoardFolders.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "DownloadBoardPageThread.h"
#include "ResizeablePixmapItem.h"
#include "SaveBoardPageThread.h"
#include "SceneStateFile.h"
#include "SharpLineItem.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QtTest>

// Cloud pages downloaded from the public upload bucket of the local object storage: what
// counts as a download, what is kept on failure, which names are refused, and a page with
// an inserted picture saved by one installation and opened by another.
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

    const QJsonObject none;
    const QJsonObject errorPage{{"mode", "status"}, {"status", 404}, {"body", "<html>no such page</html>"}};
    const QJsonObject serverError{{"mode", "status"}, {"status", 500}, {"body", "internal error"}};
    const QJsonObject empty{{"mode", "empty"}};
    const QJsonObject cut{{"mode", "cut"}};
    const QJsonObject hang{{"mode", "hang"}, {"delayMs", 20000}};
    QTest::newRow("both arrive") << none << none << true << true << true << true;
    QTest::newRow("error page with a body") << errorPage << none << true << false << false << true;
    QTest::newRow("empty body") << empty << none << true << false << false << true;
    QTest::newRow("answer cut short") << cut << none << true << false << false << true;
    // Asked for as it is, it comes as gzip of 32 KB that would inflate to 32 MiB.
    const QJsonObject encoded{{"mode", "gzip"}, {"bytes", 32.0 * 1024 * 1024}};
    QTest::newRow("answer encoded though not asked for") << encoded << none << true << false << false << true;
    QTest::newRow("picture ok, state file refused") << none << serverError << true << false << true << false;
    QTest::newRow("picture ok, no state file in storage") << none << none << false << false << true << false;
    QTest::newRow("picture ok, state file times out") << none << hang << true << false << true << false;
}

void TestDownloadBoardPage::downloads()
{
    QFETCH(QJsonObject, imageFault);
    QFETCH(QJsonObject, stateFault);
    QFETCH(bool, stateInStorage);
    QFETCH(bool, recordSet);
    QFETCH(bool, newImage);
    QFETCH(bool, newState);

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

QTEST_MAIN(TestDownloadBoardPage)
#include "test_downloadboardpage.moc"
