// Page saves on a disk that fails them. The test enters a mount namespace of its own (through a
// user namespace of its own when it runs as an ordinary user) and keeps the pages on small
// filesystems (tmpfs) mounted there, which it fills up, makes read-only and empties itself:
// nothing else on the machine sees the mounts, and they go with the test. A page save that fails
// is told once in a box, with its cause, in both languages; what was drawn is kept and saved
// again at the next save, however many pages failed and wherever the teacher went meanwhile.
#include "AppResources.h"
#include "BoardViewTestSupport.h"
#include "BothLanguages.h"
#include "HeldSaves.h"
#include "ModalBoxReader.h"
#include "NetworkAccess.h"
#include "PageListFile.h"
#include "PathItemGroup.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include <QStorageInfo>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace boardviewtest;

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(); }
    void cleanup();
    void fullDiskIsToldOnce();
    void failedSavesAreKeptUntilSaved_data();
    void failedSavesAreKeptUntilSaved();
    void everyCauseIsTold_data();
    void everyCauseIsTold();

private:
    BoardView *makeView();
    // Leaves the page on screen for a new page with a stroke, as the new-page button does,
    // and waits for the save of the page left.
    void leavePage(BoardView *view);
    // Waits for the running saves and takes their results.
    static void settle();
    static int strokes(BoardScene *page);

    QTemporaryDir m_dir;
    qint64 m_clock = 1000;
};

void TestFullDisk::initTestCase()
{
    QVERIFY(m_dir.isValid());
    AppResources::initResources();
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
}

void TestFullDisk::cleanup()
{
    QVERIFY(BoardScene::waitForSaves(20000));
    // Whatever a failed test left held goes with it.
    HeldSaves::clear();
}

BoardView *TestFullDisk::makeView()
{
    auto *view = new BoardView;
    view->resize(1920, 1080);
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        qWarning("board view not exposed");
    return view;
}

void TestFullDisk::settle()
{
    QVERIFY(BoardScene::waitForSaves(20000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestFullDisk::leavePage(BoardView *view)
{
    view->onNewBoard();
    drawStroke(view, 300, &m_clock);
    QVERIFY(BoardScene::waitForSaves(10000));
}

int TestFullDisk::strokes(BoardScene *page)
{
    int n = 0;
    for (QGraphicsItem *item : page->items())
        n += item->type() == PathItemGroupType;
    return n;
}

void TestFullDisk::fullDiskIsToldOnce()
{
    SmallDisk disk;
    QVERIFY(disk.mount(m_dir.filePath(QStringLiteral("disk")), 1024 * 1024, 1000));
    TestAppDir app;
    QVERIFY(writeUnreachableDeployment(app.path()));
    Settings().setSaveFileDirPath(disk.path());
    BoardView *view = makeView();
    const auto done = qScopeGuard([view] { delete view; });

    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("保存板书"), QString::fromUtf8("磁盘已满"),
          QString::fromUtf8(
              "内容未能保存:%1 已没有剩余空间。请清理磁盘空间。内容已保留,会在下次保存和退出时再次保存。"),
          QString::fromUtf8("知道了")}},
        {"en",
         {"Save Board", "The disk is full",
          "Your work could not be saved: there is no room left in %1. Free some room on the disk. Your work is kept "
          "and saved again at the next save and when you quit.",
          "Got it"}}};
    const QString dayFolder = BaseScene::getContentDirByDate(QDate::currentDate()).path();
    QVERIFY(dayFolder.startsWith(disk.path()));
    QVERIFY(BothLanguages::run([&](const QString &language) {
        view->onNewBoard();
        drawStroke(view, 200, &m_clock);
        BoardScene *page = view->boardScene();
        const QString picture = page->imageFilePath();
        QVERIFY(disk.fillBytes());

        // Left with no room on the disk: the page is not saved, and the user is told.
        {
            ModalBoxReader reader(QStringLiteral("board_disk_full_%1").arg(language));
            leavePage(view);
            QVERIFY(reader.wait(kWorkTimeoutMs));
            QStringList texts = expected.value(language);
            texts[2] = texts[2].arg(dayFolder);
            QCOMPARE(reader.texts(), texts);
        }
        QVERIFY(!QFileInfo::exists(picture));
        QVERIFY(page->isModified());
        // Once: the next page that cannot be saved says nothing more.
        {
            ModalBoxReader reader;
            leavePage(view);
            QVERIFY(!reader.wait(1500));
        }
        // With room again, the page is saved when it is left again.
        QVERIFY(disk.empty());
        view->onSceneSelected(page);
        leavePage(view);
        QVERIFY(!QImage(picture).isNull());
        SceneState state;
        QVERIFY(readSceneStateFile(page->stateFilePath(), &state));
        QCOMPARE(state.pathItemGroups.size(), 1);
        QVERIFY(!page->isModified());
        settle();
        QCOMPARE(HeldSaves::keys(), QStringList());
    }));
}

void TestFullDisk::failedSavesAreKeptUntilSaved_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("subject"); // of the box that tells it
    QTest::newRow("no bytes left") << "bytes"
                                   << "The disk is full";
    QTest::newRow("no file entries left") << "entries"
                                          << "The disk can hold no more files";
    QTest::newRow("read-only disk") << "readonly"
                                    << "The folder cannot be written";
}

// The application folder on a small disk: page 1 is saved, then the disk fails; pages 2 and 3
// and a change to page 1 cannot be saved (told once), the day is opened again meanwhile, then
// the disk is mended and the board quits. A new start shows every page as it was drawn, each
// with its picture.
void TestFullDisk::failedSavesAreKeptUntilSaved()
{
    QFETCH(QString, fault);
    QFETCH(QString, subject);
    SmallDisk disk;
    QVERIFY(disk.mount(m_dir.filePath(QStringLiteral("app-") + fault), 4 * 1024 * 1024, 400));
    TestAppDir config;
    qputenv("BRASKO_APP_DIR", QFile::encodeName(disk.path()));
    QVERIFY(writeUnreachableDeployment(disk.path()));
    BoardView *view = makeView();
    auto deleteView = qScopeGuard([&view] { delete view; });

    BoardScene *page1 = view->boardScene();
    drawStroke(view, 200, &m_clock);
    view->onNewBoard();
    settle();
    QVERIFY(QFileInfo::exists(page1->stateFilePath()));

    if (fault == QLatin1String("bytes"))
        QVERIFY(disk.fillBytes());
    else if (fault == QLatin1String("entries"))
        QVERIFY(disk.fillFileEntries());
    else
        QVERIFY(disk.setReadOnly(true));

    BoardScene *page2 = view->boardScene();
    drawStroke(view, 200, &m_clock);
    drawStroke(view, 400, &m_clock);
    {
        ModalBoxReader reader(QStringLiteral("board_save_failed_%1").arg(fault));
        view->onNewBoard();
        settle();
        QVERIFY(reader.wait(kWorkTimeoutMs));
        QCOMPARE(reader.texts().value(1), subject);
        QVERIFY2(reader.texts().value(2).contains(page2->stateFilePath().section(QLatin1Char('/'), 0, -2)),
                 qPrintable(reader.texts().value(2)));
    }
    BoardScene *page3 = view->boardScene();
    for (int y : {200, 350, 500})
        drawStroke(view, y, &m_clock);
    {
        ModalBoxReader reader;
        view->onSceneSelected(page1);
        settle();
        drawStroke(view, 600, &m_clock);
        view->onNewBoard();
        settle();
        QVERIFY(!reader.wait(1000));
    }
    const QString name1 = page1->pageName();
    const QString name2 = page2->pageName();
    const QMap<QString, int> drawn{{name1, 2}, {name2, 2}, {page3->pageName(), 3}};
    QVERIFY(!QFileInfo::exists(page2->imageFilePath()));
    page1 = page2 = page3 = nullptr;

    // The day opened again (the pages go): a page held unsaved shows what was drawn on it.
    const QString list = BaseScene::getBoardContentFilePathByDate(QDate::currentDate());
    QVERIFY(view->loadBoardContent(list));
    flushDeletes();
    settle();
    for (const QString &name : {name1, name2}) {
        BoardScene *shown = nullptr;
        for (BoardScene *s : view->scenes)
            shown = s->pageName() == name ? s : shown;
        QVERIFY2(shown, qPrintable(name));
        QCOMPARE(strokes(shown), drawn.value(name));
    }

    // Mended, then the board quits: its page saved, then the board goes, as at the program's end.
    if (fault == QLatin1String("readonly"))
        QVERIFY(disk.setReadOnly(false));
    else
        QVERIFY(disk.empty());
    view->saveCurrentBoardScene(false);
    delete view;
    view = nullptr;
    flushDeletes();
    QCOMPARE(HeldSaves::keys(), QStringList());

    // A new start: every page drawn is there, with its strokes and its picture.
    view = makeView();
    QStringList listed;
    QVERIFY(PageListFile::readPageListFile(list, &listed));
    const QDir day = QFileInfo(list).dir();
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
        QVERIFY2(listed.contains(it.key()), qPrintable(listed.join(' ')));
        BoardScene *shown = nullptr;
        for (BoardScene *s : view->scenes)
            shown = s->pageName() == it.key() ? s : shown;
        QVERIFY2(shown, qPrintable(it.key()));
        QCOMPARE(strokes(shown), it.value());
        QVERIFY(!QImage(day.filePath(it.key() + QStringLiteral(".jpg"))).isNull());
    }
}

void TestFullDisk::everyCauseIsTold_data()
{
    QTest::addColumn<int>("error");      // of the write that failed
    QTest::addColumn<QString>("where");  // "disk": a folder on a small disk with its file entries used up
    QTest::addColumn<QStringList>("zh"); // subject and message, %1 the folder, %2 the system's text
    QTest::addColumn<QStringList>("en");
    const QString kept = QStringLiteral(" Your work is kept and saved again at the next save and when you quit.");
    const QString keptZh = QString::fromUtf8("内容已保留,会在下次保存和退出时再次保存。");
    QTest::newRow("no file entries") << int(ENOSPC) << "disk"
                                     << QStringList{QString::fromUtf8("磁盘无法再容纳更多文件"),
                                                    QString::fromUtf8("内容未能保存:%1 所在的磁盘无法再创建文件(即使"
                                                                      "仍有剩余空间)。请删除其中的一些文件。") +
                                                        keptZh}
                                     << QStringList{"The disk can hold no more files",
                                                    "Your work could not be saved: the disk of %1 can hold no more "
                                                    "files, even with room left. Delete some files on it." +
                                                        kept};
    QTest::newRow("quota") << int(EDQUOT) << ""
                           << QStringList{QString::fromUtf8("磁盘配额已用完"),
                                          QString::fromUtf8(
                                              "内容未能保存:您在 %1 所在磁盘上的配额已用完。请删除您在其中的"
                                              "一些文件。") +
                                              keptZh}
                           << QStringList{"Your disk quota is used up",
                                          "Your work could not be saved: your share of the disk of %1 is used up. "
                                          "Delete some of your files on it." +
                                              kept};
    QTest::newRow("read-only") << int(EROFS) << ""
                               << QStringList{QString::fromUtf8("文件夹无法写入"),
                                              QString::fromUtf8("内容未能保存:%1 无法写入(磁盘为只读,或您无权写入该文件"
                                                                "夹)。请使其可以写入。") +
                                                  keptZh}
                               << QStringList{
                                      "The folder cannot be written",
                                      "Your work could not be saved: %1 cannot be written (a read-only disk, or "
                                      "a folder you may not write). Make it writable." +
                                          kept};
    QTest::newRow("folder missing") << int(ENOENT) << "missing"
                                    << QStringList{QString::fromUtf8("保存文件夹不存在"),
                                                   QString::fromUtf8("内容未能保存:%1 不存在(磁盘是否已被移除?)。请将其"
                                                                     "重新连接。") +
                                                       keptZh}
                                    << QStringList{"The save folder is missing",
                                                   "Your work could not be saved: %1 is not there (a disk taken "
                                                   "away?). Bring it back." +
                                                       kept};
    QTest::newRow("disk error")
        << int(EIO) << ""
        << QStringList{QString::fromUtf8("磁盘报告错误"),
                       QString::fromUtf8("内容未能保存:%1 所在的磁盘写入失败(%2)。请检查磁盘。") + keptZh}
        << QStringList{"The disk reports an error",
                       "Your work could not be saved: the disk of %1 failed to write (%2). "
                       "Check the disk." +
                           kept};
    QTest::newRow("another error") << int(EFBIG) << ""
                                   << QStringList{QString::fromUtf8("内容未能保存"),
                                                  QString::fromUtf8("内容未能保存到 %1:%2。") + keptZh}
                                   << QStringList{"Your work could not be saved",
                                                  "Your work could not be saved in %1: %2." + kept};
}

// Each cause a failed write can have is told as such, in both languages.
void TestFullDisk::everyCauseIsTold()
{
    QFETCH(int, error);
    QFETCH(QString, where);
    QFETCH(QStringList, zh);
    QFETCH(QStringList, en);
    SmallDisk disk;
    QString folder = m_dir.path();
    if (where == QLatin1String("disk")) {
        QVERIFY(disk.mount(m_dir.filePath(QStringLiteral("entries")), 1024 * 1024, 20));
        QVERIFY(disk.fillFileEntries());
        folder = disk.path();
    } else if (where == QLatin1String("missing")) {
        folder = m_dir.filePath(QStringLiteral("stick/BraskoSaves"));
    }
    TestAppDir app;
    BoardView *view = makeView();
    const auto done = qScopeGuard([view] { delete view; });
    const QString file = QDir(folder).filePath(QStringLiteral("26030901.xml"));
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    QVERIFY(BothLanguages::run([&](const QString &language) {
        ModalBoxReader reader;
        HeldSaves::hold(file, WriteFailure::of(error, file, 1000), [] {});
        QVERIFY(reader.wait(kWorkTimeoutMs));
        const QStringList texts = language == QLatin1String("zh") ? zh : en;
        QCOMPARE(reader.texts().value(1), texts.at(0));
        const QString message =
            texts.at(1).contains(QLatin1String("%2")) ? texts.at(1).arg(folder, text) : texts.at(1).arg(folder);
        QCOMPARE(reader.texts().value(2), message);
        HeldSaves::release(file);
    }));
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestFullDisk>(argc, argv);
}

#include "test_fulldisk.moc"
