#include "AppFolder.h"
#include "AppResources.h"
#include "BaseScene.h"
#include "BoardScene.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

class TestBaseScene : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppResources::initResources(); }
    void constructedState();
    void storageRootFollowsSetting();
    void pagePathsAndFolders();
    void markNamesNeverCollide();
    void dayListNeedsOwnPageList();
    void unwritableLocationKeepsPathsInPlace();
    void backgroundRebuiltOnlyOnChange();
    void backgroundTiles_data();
    void backgroundTiles();
    void modifiedStampsUpdateTime();
};

void TestBaseScene::constructedState()
{
    BoardScene scene;
    QCOMPARE(scene.tool(), 0);
    QCOMPARE(BaseScene().tool(), -1);
    QCOMPARE(scene.toolPen().joinStyle(), Qt::RoundJoin);
    QCOMPARE(scene.toolPen().capStyle(), Qt::RoundCap);
    QCOMPARE(scene.toolBrush().style(), Qt::NoBrush);
    QCOMPARE(scene.backgroundStyle(), BaseScene::PureColor);
    QCOMPARE(scene.backgroundColor(), QColor(Qt::black));
    QCOMPARE(scene.backgroundBrush().style(), Qt::SolidPattern);
    QCOMPARE(scene.backgroundBrush().color(), QColor(Qt::black));
    QCOMPARE(scene.eraserWidth(), 60.0);
    QCOMPARE(scene.id(), 1);
    QVERIFY(!scene.isModified());
    QCOMPARE(scene.updateTime(), scene.createTime());
    QVERIFY(scene.visibleRect().isNull());
    QCOMPARE(scene.inputMode(), int(BoardScene::NormalInput));
    QCOMPARE(scene.multiPenMode(), int(BoardScene::SingleBoard));
    QVERIFY(!scene.boardView());
}

void TestBaseScene::storageRootFollowsSetting()
{
    TestAppDir app;
    Settings().setSaveFileDirPath(QString());
    QCOMPARE(BaseScene::getRootDir().absolutePath(), QDir(app.path()).filePath(QStringLiteral("BraskoSaves")));
    QVERIFY(QFileInfo(app.filePath(QStringLiteral("BraskoSaves"))).isDir());

    QTemporaryDir other;
    Settings().setSaveFileDirPath(other.path());
    QCOMPARE(BaseScene::getRootDir().absolutePath(), QDir(other.path()).filePath(QStringLiteral("BraskoSaves")));
}

void TestBaseScene::pagePathsAndFolders()
{
    TestAppDir app;
    Settings().setSaveFileDirPath(app.path());
    const QString root = app.filePath(QStringLiteral("BraskoSaves"));
    const QString dev = AppFolder::deviceId();
    BoardScene scene;
    scene.setCreateTime(QDateTime(QDate(2021, 1, 3), QTime(10, 0)));
    scene.setId(7);
    QCOMPARE(scene.fileNameNoSuffix(), QStringLiteral("21010307"));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/20210103")));
    QCOMPARE(scene.stateFilePath(), root + QStringLiteral("/20210103/21010307.xml"));
    QVERIFY(QFileInfo(root + QStringLiteral("/20210103")).isDir());
    QCOMPARE(scene.imageFilePath(), root + QStringLiteral("/20210103/21010307.jpg"));
    QCOMPARE(scene.imageFilePath(true),
             root + QStringLiteral("/20210103/") + dev + QStringLiteral("/21010307/21010307.jpg"));
    QCOMPARE(scene.imageFileRelativePath(),
             QStringLiteral("BraskoSaves/20210103/") + dev + QStringLiteral("/21010307/21010307.jpg"));
    QCOMPARE(scene.stateFileRelativePath(), QStringLiteral("BraskoSaves/20210103/21010307.xml"));
    QCOMPARE(scene.createDateString(), QStringLiteral("20210103"));
    // The device form only forms object keys: never created.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/20210103/") + dev));
    scene.setId(123);
    QCOMPARE(scene.fileNameNoSuffix(), QStringLiteral("210103123"));

    const QDate d(2021, 1, 4);
    QCOMPARE(BaseScene::getBoardContentFilePathByDate(d), root + QStringLiteral("/20210104/20210104.pagelist"));
    QCOMPARE(BaseScene::getMarkDirByDate(d).absolutePath(), root + QStringLiteral("/20210104/ScreenMarks"));
    QCOMPARE(BaseScene::getVideoDirByDate(d).absolutePath(), root + QStringLiteral("/20210104/RecordVideo"));
    QCOMPARE(BaseScene::getMyBlackBoardDirByDate(d).absolutePath(), root + QStringLiteral("/20210104/MyBlackBoard"));
    for (const char *sub : {"ScreenMarks", "RecordVideo", "MyBlackBoard"})
        QVERIFY(QFileInfo(root + QStringLiteral("/20210104/") + QLatin1String(sub)).isDir());
}

void TestBaseScene::markNamesNeverCollide()
{
    TestAppDir app;
    Settings().setSaveFileDirPath(app.path());
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QString first = BaseScene::getMarkImageFilePathByDate(yesterday);
    QVERIFY(first.contains(yesterday.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("/ScreenMarks/")));
    const QDateTime stamp =
        QDateTime::fromString(QFileInfo(first).completeBaseName(), QStringLiteral("yyyyMMddhhmmss"));
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) <= 2);
    QFile taken(first);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString second = BaseScene::getMarkImageFilePathByDate(yesterday);
    QVERIFY(second != first);
    QVERIFY(!QFileInfo::exists(second));
}

void TestBaseScene::dayListNeedsOwnPageList()
{
    TestAppDir app;
    Settings().setSaveFileDirPath(app.path());
    const QDir root = BaseScene::getRootDir();
    auto touch = [&](const QString &rel) {
        QDir().mkpath(QFileInfo(root.filePath(rel)).path());
        QFile f(root.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    touch(QStringLiteral("20210105/20210105.pagelist"));
    touch(QStringLiteral("20210102/20210102.pagelist"));
    touch(QStringLiteral("20210103/other.pagelist"));
    touch(QStringLiteral("misc/misc.pagelist"));
    QCOMPARE(BaseScene::getBoardContentNameList(),
             QStringList({QStringLiteral("20210102"), QStringLiteral("20210105"), QStringLiteral("misc")}));
}

void TestBaseScene::unwritableLocationKeepsPathsInPlace()
{
    TestAppDir app;
    const QString missing = app.filePath(QStringLiteral("gone/deeper"));
    Settings().setSaveFileDirPath(missing);
    BoardScene scene;
    // The folders cannot be made one level at a time: the paths still name them.
    QCOMPARE(QFileInfo(scene.stateFilePath()).path(),
             missing + QStringLiteral("/BraskoSaves/") + scene.createDateString());
    QVERIFY(!QFileInfo::exists(missing));
}

void TestBaseScene::backgroundRebuiltOnlyOnChange()
{
    BoardScene scene;
    scene.setBackgroundColor(QColor(Qt::white));
    scene.setBackgroundStyle(BaseScene::Grid);
    QCOMPARE(scene.backgroundBrush().style(), Qt::TexturePattern);
    const qint64 key = scene.backgroundBrush().texture().cacheKey();
    scene.setBackgroundStyle(BaseScene::Grid);
    scene.setBackgroundColor(QColor(Qt::white));
    QCOMPARE(scene.backgroundBrush().texture().cacheKey(), key);
    scene.setBackgroundStyle(static_cast<BaseScene::BGStyle>(7));
    QCOMPARE(scene.backgroundBrush().texture().cacheKey(), key);
    QCOMPARE(int(scene.backgroundStyle()), 7);
    scene.setBackgroundStyle(BaseScene::PureColor);
    QCOMPARE(scene.backgroundBrush().style(), Qt::SolidPattern);
    QCOMPARE(scene.backgroundBrush().color(), QColor(Qt::white));
}

void TestBaseScene::backgroundTiles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("lineRows");
    QTest::addColumn<int>("gapRow");
    QTest::newRow("2 lines") << 2 << QSize(184, 184) << QList<int>{92, 183} << 50;
    QTest::newRow("4 lines") << 4 << QSize(218, 218) << QList<int>{77, 122, 168, 214} << 100;
    QTest::newRow("5 lines") << 5 << QSize(250, 250) << QList<int>{1, 28, 57, 84, 114} << 200;
    QTest::newRow("grid spell") << 3 << QSize(194, 328) << QList<int>{55, 132, 327} << 20;
    QTest::newRow("grid") << 1 << QSize(200, 200) << QList<int>{0, 199} << 50;
}

// Grey one-pixel lines at the given rows; the colour shows through everywhere else.
void TestBaseScene::backgroundTiles()
{
    QFETCH(int, style);
    QFETCH(QSize, size);
    QFETCH(QList<int>, lineRows);
    QFETCH(int, gapRow);
    const QImage tile(BaseScene::backgroundTilePath(style));
    QCOMPARE(tile.size(), size);
    const int x = size.width() / 2 + 2;
    for (int row : lineRows) {
        QCOMPARE(qAlpha(tile.pixel(x, row)), 255);
        QVERIFY(qAbs(qRed(tile.pixel(x, row)) - 0xAA) <= 1);
    }
    QCOMPARE(qAlpha(tile.pixel(x, gapRow)), 0);

    BoardScene scene;
    scene.setBackgroundColor(QColor(10, 20, 30));
    scene.setBackgroundStyle(static_cast<BaseScene::BGStyle>(style));
    const QImage filled = scene.backgroundBrush().textureImage();
    QCOMPARE(filled.pixel(x, gapRow), qRgb(10, 20, 30));
}

void TestBaseScene::modifiedStampsUpdateTime()
{
    BoardScene scene;
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    scene.setUpdateTime(old);
    scene.setModified(false);
    QCOMPARE(scene.updateTime(), old);
    scene.setModified(true);
    QVERIFY(scene.isModified());
    const QDateTime first = scene.updateTime();
    QVERIFY(first > old);
    QTest::qWait(5);
    scene.setModified(true);
    QVERIFY(scene.updateTime() > first);
    scene.setModified(false);
    QVERIFY(!scene.isModified());
}

QTEST_MAIN(TestBaseScene)
#include "test_basescene.moc"
