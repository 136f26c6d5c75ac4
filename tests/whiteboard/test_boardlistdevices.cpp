// One user, two devices (two application folders, two device ids, two processes): pages drawn
// and saved on the first are listed on the second's "Mine" tab for that day, open with every
// item, and once edited there are saved under a fresh local id; the first device's files and
// the second device's own pages are untouched.
#include "AppFolder.h"
#include "AppResources.h"
#include "BoardListForm.h"
#include "BoardListWidget.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "Deployment.h"
#include "LoginUser.h"
#include "NetworkAccess.h"
#include "SaveBoardContentThread.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"
#include "ThumbnailView.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

const char *kKeyId = "BRASKOTESTKEY001";
const char *kSecret = "BraskoTestSecret0123456789wxyz";
const char *kUser = "teacher-1";

// A stroke drawn with the mouse on the view's page.
void drawStroke(BoardView *view, int y, qint64 *clock)
{
    QWidget *vp = view->viewport();
    view->boardScene()->setClock([clock] { return *clock; });
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, y));
    for (int x = 130; x <= 700; x += 30) {
        *clock += 30;
        QMouseEvent move(QEvent::MouseMove, QPoint(x, y + x / 10), vp->mapToGlobal(QPoint(x, y + x / 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(700, y + 70));
}

int indexEntries(const QString &webBase)
{
    const HttpResult r = httpRequest("GET", webBase + "/__control/log");
    int n = 0;
    for (const QJsonValue &v : QJsonDocument::fromJson(r.body).array())
        n += v.toObject().value("path").toString().endsWith("/addsingleblackboard") ? 1 : 0;
    return n;
}

// The first device: two pages, two and three strokes, saved and indexed; prints
// "DEVICE <id>" and "PAGE <name> <items>" lines.
int runFirstDevice(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(&app);
    LoginUser::setUserLoginWXId(QString::fromLatin1(kUser));
    qint64 clock = 1000;
    auto *view = new BoardView;
    view->resize(1920, 1080);
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        return 3;
    drawStroke(view, 200, &clock);
    drawStroke(view, 400, &clock);
    view->onNewBoard();
    for (int y : {200, 350, 500})
        drawStroke(view, y, &clock);
    view->saveCurrentBoardScene(false);
    if (!view->contentWriter()->waitForIdle(5000) || !BoardScene::waitForSaves(20000))
        return 4;
    const QString web = Deployment::webServiceBaseUrl();
    if (!waitUntil([&web] { return indexEntries(web) >= 2; }, 10000))
        return 5;
    QTextStream out(stdout);
    out << "DEVICE " << AppFolder::deviceId() << "\n";
    for (BoardScene *s : view->scenes)
        out << "PAGE " << s->fileNameNoSuffix() << " " << s->items().size() << "\n";
    out.flush();
    delete view;
    return 0;
}

} // namespace

class TestBoardListDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(); }
    void cleanupTestCase();
    void pagesOfOneDeviceOpenOnAnother();

private:
    void writeDeployment(const QString &appDir);
    static QMap<QString, QByteArray> fileHashes(const QString &dir);

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_first;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
};

void TestBoardListDevices::writeDeployment(const QString &appDir)
{
    QVERIFY(writeServiceDeployment(appDir, m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   m_web.baseUrl()));
}

void TestBoardListDevices::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service"), {"--object-root", m_store.path()}), qPrintable(m_web.output()));
    m_app = new TestAppDir;
    writeDeployment(m_app->path());
    writeDeployment(m_first.path());
}

void TestBoardListDevices::cleanupTestCase()
{
    LoginUser::setUserLoginWXId(QString());
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

QMap<QString, QByteArray> TestBoardListDevices::fileHashes(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The daily log grows while the device runs.
        if (path.contains(QLatin1String("/logs/")))
            continue;
        out.insert(QDir(dir).relativeFilePath(path),
                   QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256));
    }
    return out;
}

void TestBoardListDevices::pagesOfOneDeviceOpenOnAnother()
{
    // The first device runs as a process of its own, with its own folder and device id.
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRASKO_APP_DIR", m_first.path());
    QDir().mkpath(m_first.filePath("xdg-config"));
    env.insert("XDG_CONFIG_HOME", m_first.filePath("xdg-config"));
    env.insert("BRASKO_BOARD_DEVICE", "first");
    first.setProcessEnvironment(env);
    first.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(first.waitForFinished(60000));
    const QString output = QString::fromUtf8(first.readAllStandardOutput());
    QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0,
             qPrintable(output + first.readAllStandardError()));
    QString firstDevice;
    QMap<QString, int> firstPages;
    for (const QString &line : output.split('\n')) {
        const QStringList parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == "DEVICE")
            firstDevice = parts[1];
        if (parts.size() == 3 && parts[0] == "PAGE")
            firstPages.insert(parts[1], parts[2].toInt());
    }
    QCOMPARE(firstPages.size(), 2);
    QVERIFY(firstDevice.startsWith("P-"));
    QVERIFY(firstDevice != AppFolder::deviceId());
    const QMap<QString, QByteArray> firstFiles = fileHashes(m_first.path());

    // The second device: its own page drawn and saved first.
    LoginUser::setUserLoginWXId(QString::fromLatin1(kUser));
    qint64 clock = 50000;
    BoardView view;
    view.resize(1920, 1080);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    BoardScene *own = view.boardScene();
    drawStroke(&view, 600, &clock);
    view.saveCurrentBoardScene(false);
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY(waitUntil([this] { return indexEntries(m_web.baseUrl()) == 3; }, 10000));
    const QString ownName = own->fileNameNoSuffix();
    const int ownItems = own->items().size();
    const QString dayDir = BaseScene::getContentDirByDate(QDate::currentDate()).path();
    const QByteArray ownState = readFile(QDir(dayDir).filePath(ownName + ".xml"));
    QVERIFY(!ownState.isEmpty());

    // Today's cloud pages on the Mine tab, through the board-list button.
    view.onBoardList();
    BoardListWidget *list = view.boardList;
    QCOMPARE(list->ui->stackedWidget->currentWidget(), list->ui->pageMyBoard);
    list->onSetCheckDate(QDate::currentDate());
    // The day lists both devices' uploads of this user: the first device's two pages and
    // this device's own page, which has the same name as the first device's first page.
    QVERIFY(waitUntil(
        [list] {
            int cloud = 0;
            for (BoardScene *s : list->myScenes())
                cloud += s->isCloudAndLocal() ? 0 : 1;
            return cloud == 3 && list->myViews().size() == 3;
        },
        15000));
    QMultiMap<QString, int> secondPages;
    for (BoardScene *s : list->myScenes())
        secondPages.insert(s->fileNameNoSuffix(), s->items().size());
    QCOMPARE(secondPages.size(), 3);
    for (const QString &name : firstPages.keys())
        QVERIFY(secondPages.values(name).contains(firstPages.value(name)));
    QVERIFY(secondPages.values(ownName).contains(ownItems));
    QVERIFY(ownItems != firstPages.value(ownName));
    // Every item came: the first device's state files arrived as they were written there,
    // each in a folder of its own.
    const QDir cloudDir = BaseScene::getMyBlackBoardDirByDate(QDate::currentDate());
    QStringList copies;
    QDirIterator it(cloudDir.path(), {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copies << readFile(it.next()).toBase64();
    QCOMPARE(copies.size(), 3);
    for (const QString &name : firstPages.keys()) {
        const QString rel = "BraskoSaves/" + QDate::currentDate().toString("yyyyMMdd") + "/" + name + ".xml";
        QVERIFY(copies.contains(readFile(QDir(m_first.path()).filePath(rel)).toBase64()));
    }

    // The first device's page of the same name as this device's own page is chosen in the
    // list; edited here it is saved under a fresh local id.
    BoardScene *cloud = nullptr;
    ThumbnailView *thumb = nullptr;
    for (ThumbnailView *v : list->myViews())
        if (v->boardScene()->fileNameNoSuffix() == ownName &&
            v->boardScene()->items().size() == firstPages.value(ownName))
            thumb = v;
    QVERIFY(thumb);
    cloud = thumb->boardScene();
    if (!thumb->isSelected())
        QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    QCOMPARE(view.boardScene(), cloud);
    const QString cloudName = cloud->fileNameNoSuffix();
    const int items = cloud->items().size();
    drawStroke(&view, 800, &clock);
    QVERIFY(cloud->items().size() > items);
    QVERIFY(cloud->isModified());
    view.onBoardList(); // leaving the page saves it
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY(cloud->fileNameNoSuffix() != cloudName);
    QVERIFY(!view.scenes.contains(cloud));
    QVERIFY(cloud->id() > 2);
    QVERIFY(QFileInfo::exists(QDir(dayDir).filePath(cloud->fileNameNoSuffix() + ".xml")));
    QVERIFY(QFileInfo::exists(QDir(dayDir).filePath(cloud->fileNameNoSuffix() + ".jpg")));
    QCOMPARE(readFile(QDir(dayDir).filePath(ownName + ".xml")), ownState);
    // The edited copy goes up under this device's id and is listed with the others.
    const QString editedKey =
        QString("braskosave/BraskoSaves/%1/%2/%3/%3.xml")
            .arg(QDate::currentDate().toString("yyyyMMdd"), AppFolder::deviceId(), cloud->fileNameNoSuffix());
    QVERIFY(waitUntil([&] { return QFileInfo::exists(m_store.filePath(editedKey)); }, 10000));
    // The first device's files are untouched, and so are its objects.
    QCOMPARE(fileHashes(m_first.path()), firstFiles);
    for (const QString &name : firstPages.keys()) {
        const QString key = QString("braskosave/BraskoSaves/%1/%2/%3/%3.xml")
                                .arg(QDate::currentDate().toString("yyyyMMdd"), firstDevice, name);
        const QString rel = "BraskoSaves/" + QDate::currentDate().toString("yyyyMMdd") + "/" + name + ".xml";
        QCOMPARE(readFile(m_store.filePath(key)), readFile(QDir(m_first.path()).filePath(rel)));
    }
    QVERIFY(view.contentWriter()->waitForIdle(5000));
}

int main(int argc, char **argv)
{
    if (qgetenv("BRASKO_BOARD_DEVICE") == "first")
        return runFirstDevice(argc, argv);
    QApplication app(argc, argv);
    TestBoardListDevices test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_boardlistdevices.moc"
