// Work kept aside at a quit and brought back at a start, and the two boxes that tell the teacher
// about it, read in both languages. The page comes from a real page on the board; the save folder
// is a small filesystem of the test's own (in a mount namespace of its own), which it can make
// read-only.
#include "AppResources.h"
#include "AsideWork.h"
#include "BoardFolders.h"
#include "BoardItemType.h"
#include "BoardSaves.h"
#include "BoardScene.h"
#include "BothLanguages.h"
#include "HeldSaves.h"
#include "HeldWorkBoxes.h"
#include "LoginUser.h"
#include "ModalBoxReader.h"
#include "PageFileNumbers.h"
#include "PageListFile.h"
#include "PageUploadQueue.h"
#include "PathItemGroup.h"
#include "PngPicture.h"
#include "ReadInPartBox.h"
#include "SaveBoardContentThread.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QtTest>

class TestHeldWork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keptWorkComesBack_data();
    void keptWorkComesBack();
    void keptWorkBeyondItsBoundStaysAside_data();
    void keptWorkBeyondItsBoundStaysAside();
    void heldListKeptAsideWithinItsBound_data();
    void heldListKeptAsideWithinItsBound();
    void quitBoxSaysWhatIsHeldAndWhy_data();
    void quitBoxSaysWhatIsHeldAndWhy();
    void lastTryAtQuitQueuesTheUpload_data();
    void lastTryAtQuitQueuesTheUpload();
    void failedKeepAsideSaysWhy_data();
    void failedKeepAsideSaysWhy();
    void cloudPageShownInPartSaysWhereChangesGo();

private:
    // The row's save folder on a small disk of its own (8 MiB, 200 files) and its folder aside.
    bool savesOnSmallDisk(SmallDisk *disk);
    // The row's folder aside, with the folder of kept work in it made.
    QString asideRoot() const;

    QTemporaryDir m_dir;
    QScopedPointer<TestAppDir> m_app;
};

bool TestHeldWork::savesOnSmallDisk(SmallDisk *disk)
{
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (!disk->mount(m_dir.filePath(tag + QStringLiteral("/saves")), 8 * 1024 * 1024, 200))
        return false;
    Settings().setSaveFileDirPath(disk->path());
    return true;
}

QString TestHeldWork::asideRoot() const
{
    const QString aside = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("/aside"));
    QDir().mkpath(AsideWork::folderIn(aside));
    return aside;
}

namespace {
const QDate kDay(2026, 12, 17);

QString pageName(int id)
{
    return kDay.toString(QStringLiteral("yyMMdd")) + QString::asprintf("%02d", id);
}

// A page of the day with strokes, as the board holds it.
BoardScene *pageWithStrokes(int id, int strokes)
{
    auto *page = new BoardScene;
    page->setSceneRect(0, 0, 5760, 3240);
    page->setCreateTime(QDateTime(kDay, QTime(9, 0)));
    page->setId(id);
    for (int i = 0; i < strokes; ++i) {
        PathItemGroupState stroke;
        stroke.type = PathItemGroupType;
        stroke.segments = {CurveSegment{QPointF(100, 100 + 50 * i), QPointF(600, 150 + 50 * i), QPointF(300, 90)}};
        page->addPathItemGroup(&stroke);
    }
    return page;
}

// Puts on page the picture held in file, as the teacher inserts it.
void insertPicture(BoardScene *page, const QString &file)
{
    PixmapItemState picture;
    picture.type = ResizeablePixmapItemType;
    picture.filePath = file;
    picture.rect = QRectF(0, 0, 64, 48);
    picture.pos = QPointF(700, 100);
    page->addResizeablePixmapItem(&picture);
}

// The day's files that are picture copies of page name.
QStringList copiesOf(const QDir &day, const QString &name)
{
    QStringList copies;
    for (const QString &file : day.entryList(QDir::Files, QDir::Name)) {
        if (BoardFolders::isPictureCopyName(name, file))
            copies << file;
    }
    return copies;
}

int strokesIn(const QString &stateFile)
{
    SceneState state;
    return readSceneStateFile(stateFile, &state) ? state.pathItemGroups.size() : -1;
}
} // namespace

void TestHeldWork::initTestCase()
{
    QVERIFY(m_dir.isValid());
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

void TestHeldWork::keptWorkComesBack_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<bool>("record");     // kept with its upload record (a folder of an older quit has none)
    QTest::addColumn<QString>("atStart"); // the user logged in at the start that brings it back
    QTest::addColumn<QString>("user");    // the user its upload names
    QTest::newRow("nothing written since") << "" << true << ""
                                           << "oTeacher";
    QTest::newRow("the page written since") << "written" << true << "oSomeoneElse"
                                            << "oTeacher";
    QTest::newRow("no room yet") << "read-only" << true << ""
                                 << "";
    QTest::newRow("older folder, a user logged in at the start") << "" << false << "oLater"
                                                                 << "oLater";
    QTest::newRow("oldest folder, nobody logged in at the start") << "" << false << ""
                                                                  << "";
}

// Page 03 (two strokes and a picture) and a screen mark, saved by oTeacher, are kept aside; a start
// brings them back into the save folder: in place, beside a page 03 written since (with a picture
// of its own), or not at all while the disk takes nothing (then they stay aside, and the box says
// so). What is back waits in the page
// upload queue under the name it has now, for the user who saved it (kept without a record: the
// user logged in at the start, if any).
void TestHeldWork::keptWorkComesBack()
{
    QFETCH(QString, since);
    QFETCH(bool, record);
    QFETCH(QString, atStart);
    QFETCH(QString, user);
    SmallDisk disk;
    QVERIFY(savesOnSmallDisk(&disk));
    QFile::remove(PageUploadQueue::filePath());
    PageUploadQueue::forgetUnwritten();
    const QString aside = asideRoot();
    const QDir folder(AsideWork::folderIn(aside));
    QVERIFY(folder.exists());

    // The kept page holds a picture the teacher inserted; the page written since one of its own.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QByteArray keptPicture = pngOf(Qt::red, QSize(64, 48));
    const QByteArray laterPicture = pngOf(Qt::blue, QSize(64, 48));
    QVERIFY(writeFile(m_dir.filePath(tag + QStringLiteral("/kept.png")), keptPicture));
    QVERIFY(writeFile(m_dir.filePath(tag + QStringLiteral("/later.png")), laterPicture));
    QScopedPointer<BoardScene> page(pageWithStrokes(3, 2));
    insertPicture(page.data(), m_dir.filePath(tag + QStringLiteral("/kept.png")));
    QVERIFY(AsideWork::keepPage(BoardPageSnapshot::take(page.data()), folder, QStringLiteral("oTeacher")));
    QImage mark(320, 180, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    QVERIFY(
        AsideWork::keepMark(mark, QImage(), QDateTime(kDay, QTime(10, 11, 12)), folder, QStringLiteral("oTeacher")));
    if (!record) {
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("20261217/") + pageName(3) + QStringLiteral(".upload"))));
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("20261217/ScreenMarks/20261217101112_mark.upload"))));
    }
    LoginUser::setUserLoginWXId(atStart);
    const auto logout = qScopeGuard([] { LoginUser::setUserLoginWXId(QString()); });

    const QDir day = BoardFolders::getContentDirByDate(kDay);
    const QString list = BoardFolders::getBoardContentFilePathByDate(kDay);
    QVERIFY(writeFile(list, PageListFile::toXml({pageName(1), pageName(3)})));
    if (since == QLatin1String("written")) {
        QTest::qWait(20);
        QScopedPointer<BoardScene> later(pageWithStrokes(3, 1));
        insertPicture(later.data(), m_dir.filePath(tag + QStringLiteral("/later.png")));
        const BoardPageSnapshot written = BoardPageSnapshot::take(later.data());
        QVERIFY(writeSceneStateFile(&written.state, day.filePath(pageName(3) + QStringLiteral(".xml"))));
    }
    if (since == QLatin1String("read-only"))
        QVERIFY(disk.setReadOnly(true));

    const AsideWork::Report report = AsideWork::bringBack({aside});
    QStringList listed;
    PageListFile::readPageListFile(list, &listed);
    const QStringList marks = QDir(day.filePath(QStringLiteral("ScreenMarks"))).entryList(QDir::Files);
    // Their uploads wait in the queue as a save leaves them, for the page under its name now.
    const QList<PageUploadRecord> queued = PageUploadQueue::load();
    if (since == QLatin1String("read-only")) {
        QCOMPARE(queued.size(), 0);
    } else {
        QCOMPARE(queued.size(), 2);
        const PageUploadRecord pageRecord = queued.at(queued.at(0).isPage() ? 0 : 1);
        const PageUploadRecord markRecord = queued.at(queued.at(0).isPage() ? 1 : 0);
        const QString back = since.isEmpty() ? pageName(3) : pageName(4);
        QCOMPARE(pageRecord.type, PageUploadRecord::kPage);
        QCOMPARE(pageRecord.imagePath, day.filePath(back + QStringLiteral(".jpg")));
        QCOMPARE(pageRecord.statePath, day.filePath(back + QStringLiteral(".xml")));
        QCOMPARE(pageRecord.imageKey, BoardFolders::pageImageKey(kDay, back));
        QCOMPARE(pageRecord.stateKey, BoardFolders::stateKeyFor(pageRecord.imageKey));
        QCOMPARE(pageRecord.createTime, QStringLiteral("20261217090000"));
        QCOMPARE(pageRecord.unionId, user);
        QCOMPARE(markRecord.type, PageUploadRecord::kMark);
        QCOMPARE(markRecord.imagePath, day.filePath(QStringLiteral("ScreenMarks/20261217101112.png")));
        QCOMPARE(markRecord.imageKey, SaveScreenMarkThread::markObjectKey(kDay, QStringLiteral("20261217101112.png")));
        QCOMPARE(markRecord.createTime, QStringLiteral("20261217101112"));
        QCOMPARE(markRecord.unionId, user);
        // The queue's thread sends them as they are: each names its own files.
        for (const PageUploadRecord &r : queued) {
            QString why;
            QVERIFY2(r.namesItsOwnFiles(&why), qPrintable(why));
        }
        // The page's picture is back as a copy of its own name, the one its state file names
        // and its upload sends; nothing of it is left under another name.
        const QStringList copies{back + QStringLiteral("_picture_1.png")};
        QCOMPARE(BoardFolders::pictureCopyNames(pageRecord.statePath), copies);
        QCOMPARE(copiesOf(day, back), copies);
        QCOMPARE(readFile(day.filePath(copies.at(0))), keptPicture);
        // The page written since keeps its own picture as it was, and only it.
        if (!since.isEmpty()) {
            const QStringList own{pageName(3) + QStringLiteral("_picture_1.png")};
            QCOMPARE(BoardFolders::pictureCopyNames(day.filePath(pageName(3) + QStringLiteral(".xml"))), own);
            QCOMPARE(copiesOf(day, pageName(3)), own);
            QCOMPARE(readFile(day.filePath(own.at(0))), laterPicture);
        }
    }
    // What the box says of it, in each language.
    QMap<QString, QString> message;
    if (since.isEmpty()) {
        QCOMPARE(report.pages, QStringList{pageName(3)});
        QCOMPARE(report.marks, 1);
        QCOMPARE(strokesIn(day.filePath(pageName(3) + QStringLiteral(".xml"))), 2);
        QVERIFY(!QImage(day.filePath(pageName(3) + QStringLiteral(".jpg"))).isNull());
        QCOMPARE(listed, (QStringList{pageName(1), pageName(3)}));
        QCOMPARE(marks, QStringList{QStringLiteral("20261217101112.png")});
        QVERIFY(!QFileInfo::exists(aside));
        message["en"] = QStringLiteral("back in its place: page %1, screen marks (1).").arg(pageName(3));
        message["zh"] = QString::fromUtf8("现已恢复到原处:板书 %1、批注(1 张)。").arg(pageName(3));
    } else if (since == QLatin1String("written")) {
        // The page written since stays; what was kept is the next page of the day.
        QCOMPARE(report.renamed, (QList<QPair<QString, QString>>{{pageName(3), pageName(4)}}));
        QCOMPARE(strokesIn(day.filePath(pageName(3) + QStringLiteral(".xml"))), 1);
        QCOMPARE(strokesIn(day.filePath(pageName(4) + QStringLiteral(".xml"))), 2);
        QVERIFY(!QImage(day.filePath(pageName(4) + QStringLiteral(".jpg"))).isNull());
        QCOMPARE(listed, (QStringList{pageName(1), pageName(3), pageName(4)}));
        QVERIFY(!QFileInfo::exists(aside));
        message["en"] = QStringLiteral("Page %1 was saved again since, so what was kept of it is back as page %2.")
                            .arg(pageName(3), pageName(4));
        message["zh"] = QString::fromUtf8("板书 %1 此后已被再次保存,因此暂存的内容已恢复为新板书 %2。")
                            .arg(pageName(3), pageName(4));
    } else {
        QVERIFY(report.pages.isEmpty() && report.renamed.isEmpty() && report.marks == 0);
        QCOMPARE(report.left, QStringList{folder.path()});
        QCOMPARE(report.failure.cause(), WriteFailure::ReadOnly);
        // The folder of the day's marks could not be made either, and the log says why.
        const QString line = QStringLiteral("cannot create folder %1: not writable")
                                 .arg(day.filePath(QStringLiteral("ScreenMarks")));
        QVERIFY2(appLog(m_app->path()).contains(line.toUtf8()), qPrintable(line));
        QCOMPARE(strokesIn(folder.filePath(QStringLiteral("20261217/") + pageName(3) + QStringLiteral(".xml"))), 2);
        QCOMPARE(
            readFile(folder.filePath(QStringLiteral("20261217/") + pageName(3) + QStringLiteral("_picture_1.png"))),
            keptPicture);
        QVERIFY(copiesOf(day, pageName(3)).isEmpty());
        QVERIFY(marks.isEmpty());
        message["en"] = QStringLiteral("Some of it still cannot be written (The folder cannot be written): it stays "
                                       "in %1 and is brought back at the next start.")
                            .arg(folder.path());
        message["zh"] = QString::fromUtf8("部分内容仍无法写入(文件夹无法写入):它会继续暂存在 %1,下次启动时恢复。")
                            .arg(folder.path());
        QVERIFY(disk.setReadOnly(false));
    }
    // The teacher is told, in both languages.
    QVERIFY(BothLanguages::run([&](const QString &language) {
        ModalBoxReader reader(QStringLiteral("held_work_back_%1_%2").arg(tag.left(tag.indexOf(QLatin1Char(' '))), language));
        HeldWorkBoxes::tellBroughtBack(report);
        QVERIFY(reader.wait(kWorkTimeoutMs));
        const bool zh = language == QLatin1String("zh");
        QCOMPARE(reader.texts().at(0), zh ? QString::fromUtf8("保存板书") : QStringLiteral("Save Board"));
        const bool back = report.left.isEmpty();
        QCOMPARE(reader.texts().at(1), zh ? QString::fromUtf8(back ? "内容已恢复" : "内容已暂存")
                                          : QString::fromLatin1(back ? "Your work is back" : "Your work is kept"));
        QVERIFY2(reader.texts().at(2).contains(message.value(language)), qPrintable(reader.texts().at(2)));
    }));
    Settings().setSaveFileDirPath(QString());
}

void TestHeldWork::keptWorkBeyondItsBoundStaysAside_data()
{
    QTest::addColumn<QString>("file"); // in the day's folder aside, made larger than its bound
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("bytes"); // with a sparse tail up to this size (0: none)
    QTest::addColumn<QString>("why");
    QTest::addColumn<QStringList>("left"); // what stays in the day's folder aside
    QTest::addColumn<QStringList>("pagesBack");
    QTest::addColumn<int>("marksBack");
    const qint64 page = PageFileNumbers::MaxFileBytes;
    const qint64 list = PageListFile::maxFileBytes;
    const QString beyond = QStringLiteral("it holds %1 bytes, more than %2");
    const QString mark = QStringLiteral("ScreenMarks/20261217101112_mark.png");
    QTest::newRow("a page file") << pageName(5) + ".xml"
                                 << QByteArray("<?xml version=\"1.0\"?>\n<SceneState id=\"5\">\n") << page + 1
                                 << beyond.arg(page + 1).arg(page)
                                 << QStringList{pageName(5) + ".jpg", pageName(5) + ".upload", pageName(5) + ".xml"}
                                 << QStringList{pageName(3)} << 1;
    const qint64 record = AsideWork::maxRecordBytes;
    QTest::newRow("an upload record") << pageName(5) + ".upload" << QByteArray("not a record") << record + 1
                                      << beyond.arg(record + 1).arg(record)
                                      << QStringList{pageName(5) + ".jpg", pageName(5) + ".upload",
                                                     pageName(5) + ".xml"}
                                      << QStringList{pageName(3)} << 1;
    QTest::newRow("a page list") << "20261217.pagelist" << PageListFile::toXml({pageName(5)}) << list + 1
                                 << beyond.arg(list + 1).arg(list) << QStringList{"20261217.pagelist"}
                                 << QStringList{pageName(3), pageName(5)} << 1;
    QTest::newRow("a screen mark") << mark << pngHeaderOnly(20000, 20000) << qint64(0)
                                   << "20000 x 20000 takes 1525.9 MB decoded, more than 512.0 MB"
                                   << QStringList{mark, QStringLiteral("ScreenMarks/20261217101112_mark.upload")}
                                   << QStringList{pageName(3), pageName(5)} << 0;
}

// Kept work beyond the bound of its kind (a page file, a day's list, a picture by its header, an
// upload record) is not read: it stays aside as it is, and the log names it; the rest comes back
// in the same start, and nothing of a page that stays aside is written into the save folder.
void TestHeldWork::keptWorkBeyondItsBoundStaysAside()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(qint64, bytes);
    QFETCH(QString, why);
    QFETCH(QStringList, left);
    QFETCH(QStringList, pagesBack);
    QFETCH(int, marksBack);
    SmallDisk disk;
    QVERIFY(savesOnSmallDisk(&disk));
    const QString aside = asideRoot();
    const QDir folder(AsideWork::folderIn(aside));
    QVERIFY(folder.exists());
    const QDir day = BoardFolders::getContentDirByDate(kDay);
    const QString list = BoardFolders::getBoardContentFilePathByDate(kDay);
    QVERIFY(writeFile(list, PageListFile::toXml({pageName(1)})));

    for (int id : {3, 5}) {
        QScopedPointer<BoardScene> page(pageWithStrokes(id, 2));
        QVERIFY(AsideWork::keepPage(BoardPageSnapshot::take(page.data()), folder, QString()));
    }
    QImage mark(320, 180, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    QVERIFY(AsideWork::keepMark(mark, QImage(), QDateTime(kDay, QTime(10, 11, 12)), folder, QString()));
    const QDir dayAside(folder.filePath(QStringLiteral("20261217")));
    const QString path = dayAside.filePath(file);
    QVERIFY(writeFile(path, content));
    if (bytes > 0)
        QVERIFY(QFile::resize(path, bytes));
    const qint64 size = QFileInfo(path).size();

    const AsideWork::Report report = AsideWork::bringBack({aside});
    QCOMPARE(report.pages, pagesBack);
    QCOMPARE(report.marks, marksBack);
    QCOMPARE(report.left, QStringList{folder.path()});
    QVERIFY(!report.failure.isFailure());
    const QString line = QStringLiteral("held work: %1 not read: %2; it stays where it is").arg(path, why);
    QVERIFY2(appLog(m_app->path()).contains(line.toUtf8()), qPrintable(line));
    QStringList kept;
    QDirIterator it(dayAside.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        kept << dayAside.relativeFilePath(it.next());
    kept.sort();
    QCOMPARE(kept, left);
    QCOMPARE(QFileInfo(path).size(), size);
    QFile head(path);
    QVERIFY(head.open(QIODevice::ReadOnly));
    QCOMPARE(head.read(content.size()), content);
    for (const QString &stays : left)
        QVERIFY2(stays.endsWith(QLatin1String(".pagelist")) || !QFileInfo::exists(day.filePath(stays)),
                 qPrintable(stays));
    QStringList listed;
    QVERIFY(PageListFile::readPageListFile(list, &listed));
    QCOMPARE(listed, QStringList{pageName(1)} + pagesBack);
    for (const QString &name : pagesBack)
        QCOMPARE(strokesIn(day.filePath(name + QStringLiteral(".xml"))), 2);
    QCOMPARE(QDir(day.filePath(QStringLiteral("ScreenMarks"))).entryList(QDir::Files).size(), marksBack);
    Settings().setSaveFileDirPath(QString());
}

void TestHeldWork::heldListKeptAsideWithinItsBound_data()
{
    QTest::addColumn<qint64>("bytes"); // the day's list grown to this size once its change is held (0: as it is)
    QTest::newRow("a list within its bound") << qint64(0);
    QTest::newRow("a list beyond its bound") << PageListFile::maxFileBytes + 1;
}

// At a quit, a day's list whose change is held is kept aside with the change done, starting from
// the list as it stands; a list grown beyond its bound is not read: nothing is kept aside, the
// change stays held, and the log says why.
void TestHeldWork::heldListKeptAsideWithinItsBound()
{
    QFETCH(qint64, bytes);
    SmallDisk disk;
    QVERIFY(savesOnSmallDisk(&disk));
    const QString list = BoardFolders::getBoardContentFilePathByDate(kDay);
    QVERIFY(writeFile(list, PageListFile::toXml({pageName(1)})));
    QVERIFY(disk.setReadOnly(true));
    SaveBoardContentThread writer;
    writer.addJob(SaveBoardContentThread::Merge, {{kDay, pageName(3)}});
    QVERIFY(writer.waitForIdle(kWorkTimeoutMs));
    QCOMPARE(writer.heldLists(), QStringList{list});
    QVERIFY(disk.setReadOnly(false));
    if (bytes > 0)
        QVERIFY(QFile::resize(list, bytes));

    const QString aside =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("/aside/20261217.pagelist"));
    QVERIFY(QDir().mkpath(QFileInfo(aside).path()));
    const bool kept = writer.keepHeldAside(list, aside);
    QCOMPARE(kept, bytes == 0);
    QCOMPARE(QFileInfo::exists(aside), kept);
    QCOMPARE(writer.heldLists(), kept ? QStringList() : QStringList{list});
    if (kept) {
        QStringList listed;
        QVERIFY(PageListFile::readPageListFile(aside, &listed));
        QCOMPARE(listed, (QStringList{pageName(1), pageName(3)}));
    } else {
        const QString line =
            QStringLiteral("held work: %1 not read: it holds %2 bytes, more than %3; it stays where it is")
                .arg(list)
                .arg(bytes)
                .arg(PageListFile::maxFileBytes);
        QVERIFY2(appLog(m_app->path()).contains(line.toUtf8()), qPrintable(line));
        QCOMPARE(QFileInfo(list).size(), bytes);
    }
    Settings().setSaveFileDirPath(QString());
}

void TestHeldWork::quitBoxSaysWhatIsHeldAndWhy_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("kept aside if he quits") << "/home/teacher/.local/state/brasko-held/0123456789abcdef";
    QTest::newRow("nowhere to keep it") << "";
}

// The box of a quit with work held: what (a page, a day's list, a screen mark), why (the first
// cause), and what becomes of it either way; its OK button goes back.
void TestHeldWork::quitBoxSaysWhatIsHeldAndWhy()
{
    QFETCH(QString, place);
    const WriteFailure full = WriteFailure::of(ENOSPC, m_dir.path(), 1);
    const QList<HeldSaves::Work> work{
        {QStringLiteral("a.jpg"), full, HeldSaves::Page, pageName(7)},
        {QStringLiteral("b.pagelist"), full, HeldSaves::PageList, QStringLiteral("20261217")},
        {QStringLiteral("mark"), full, HeldSaves::ScreenMark, QStringLiteral("20261217101112")}};
    const QString tail =
        place.isEmpty()
            ? QStringLiteral("If you quit now, it is lost.")
            : QStringLiteral("If you quit now, it is kept in %1 and brought back at the next start.").arg(place);
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("退出"), QString::fromUtf8("磁盘已满"),
          QString::fromUtf8("内容未能保存:%1 已没有剩余空间。请清理磁盘空间。尚未保存:板书 %2、2026-12-17 的板书列表、"
                            "2026-12-17 10:11:12 的批注。返回并清理出空间后,内容会保存到原处。")
                  .arg(m_dir.path(), pageName(7)) +
              (place.isEmpty() ? QString::fromUtf8("如果现在退出,这些内容将会丢失。")
                               : QString::fromUtf8("如果现在退出,内容会暂存在 %1,下次启动时恢复。").arg(place)),
          QString::fromUtf8("返回")}},
        {"en",
         {"Quit", "The disk is full",
          QStringLiteral("Your work could not be saved: there is no room left in %1. Free some room on the disk. Not "
                         "saved yet: page %2, the page list of 2026-12-17, the screen mark of 2026-12-17 10:11:12. Go "
                         "back and free some room, and it is saved where it belongs. ")
                  .arg(m_dir.path(), pageName(7)) +
              tail,
          "Go back"}}};
    QVERIFY(BothLanguages::run([&](const QString &language) {
        ModalBoxReader reader(
            QStringLiteral("held_work_quit_%1_%2").arg(place.isEmpty() ? "nowhere" : "aside", language));
        QVERIFY(!HeldWorkBoxes::askToQuit(work, place));
        QVERIFY(reader.wait(kWorkTimeoutMs));
        QCOMPARE(reader.texts(), expected.value(language));
    }));
}

void TestHeldWork::lastTryAtQuitQueuesTheUpload_data()
{
    QTest::addColumn<bool>("page"); // a page, else a screen mark
    QTest::newRow("a page") << true;
    QTest::newRow("a screen mark") << false;
}

// Work whose save failed (the disk read-only) and that the last try of a quit writes goes up at
// the next start: it waits in the page upload queue for the user who saved it, whoever is logged
// in at the quit.
void TestHeldWork::lastTryAtQuitQueuesTheUpload()
{
    QFETCH(bool, page);
    SmallDisk disk;
    QVERIFY(savesOnSmallDisk(&disk));
    QFile::remove(PageUploadQueue::filePath());
    PageUploadQueue::forgetUnwritten();
    const QDir day = BoardFolders::getContentDirByDate(kDay);
    QVERIFY(QDir(day).mkpath(QStringLiteral("ScreenMarks")));
    const auto forget = qScopeGuard([] {
        HeldSaves::clear();
        LoginUser::setUserLoginWXId(QString());
    });
    LoginUser::setUserLoginWXId(QStringLiteral("oTeacher"));
    QVERIFY(disk.setReadOnly(true));
    QScopedPointer<BoardScene> scene(pageWithStrokes(3, 2));
    QString key;
    if (page) {
        const BoardPageSnapshot s = BoardPageSnapshot::take(scene.data());
        key = s.imageFilePath;
        BoardSaves::preparePage(s)->start();
    } else {
        auto *t = new SaveScreenMarkThread;
        QImage mark(320, 180, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        t->setPictures(mark, QImage());
        t->setTime(QDateTime(kDay, QTime(10, 11, 12)));
        BoardSaves::prepareMark(t, QDateTime(kDay, QTime(10, 11, 12)));
        t->start();
    }
    QVERIFY(BoardSaves::waitForSaves(kWorkTimeoutMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(HeldSaves::keys().size(), 1);
    QVERIFY(PageUploadQueue::load().isEmpty());

    QVERIFY(disk.setReadOnly(false));
    LoginUser::setUserLoginWXId(QStringLiteral("oSomeoneElse"));
    QCOMPARE(HeldSaves::saveAllNow(), QStringList());
    const QList<PageUploadRecord> queued = PageUploadQueue::load();
    QCOMPARE(queued.size(), 1);
    const PageUploadRecord r = queued.first();
    QCOMPARE(r.isPage(), page);
    QCOMPARE(r.unionId, QStringLiteral("oTeacher"));
    QCOMPARE(r.imagePath, page ? key : day.filePath(QStringLiteral("ScreenMarks/20261217101112.png")));
    QCOMPARE(r.imageKey, page ? BoardFolders::pageImageKey(kDay, pageName(3))
                              : SaveScreenMarkThread::markObjectKey(kDay, QStringLiteral("20261217101112.png")));
    QVERIFY(QFileInfo::exists(r.imagePath));
    QString why;
    QVERIFY2(r.namesItsOwnFiles(&why), qPrintable(why));
    Settings().setSaveFileDirPath(QString());
}

// At a quit, work that the folder aside does not take either (its disk read-only) stays held, and
// the log says why for each, as the save's own lines do: a page, a screen mark, a day's list.
void TestHeldWork::failedKeepAsideSaysWhy_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a page") << int(HeldSaves::Page);
    QTest::newRow("a screen mark") << int(HeldSaves::ScreenMark);
    QTest::newRow("a day's page list") << int(HeldSaves::PageList);
}

void TestHeldWork::failedKeepAsideSaysWhy()
{
    QFETCH(int, kind);
    SmallDisk disk;
    QVERIFY(savesOnSmallDisk(&disk));
    const QString list = BoardFolders::getBoardContentFilePathByDate(kDay);
    QVERIFY(writeFile(list, PageListFile::toXml({pageName(1)})));
    const QDir folder(AsideWork::folderIn(disk.path() + QStringLiteral("/aside")));
    QVERIFY(folder.mkpath(QStringLiteral("20261217/ScreenMarks")));
    QScopedPointer<BoardScene> page(pageWithStrokes(3, 2));
    const BoardPageSnapshot snapshot = BoardPageSnapshot::take(page.data());
    QImage mark(320, 180, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    SaveBoardContentThread writer;
    const WriteFailure full = WriteFailure::of(ENOSPC, disk.path(), 1);
    QString key;
    HeldSaves::KeepAside keep;
    if (kind == HeldSaves::Page) {
        key = snapshot.imageFilePath;
        keep = [&snapshot](const QDir &root, WriteFailure *why) {
            return AsideWork::keepPage(snapshot, root, QStringLiteral("oTeacher"), why);
        };
    } else if (kind == HeldSaves::ScreenMark) {
        key = QStringLiteral("screen mark 20261217101112 #1");
        keep = [&mark](const QDir &root, WriteFailure *why) {
            return AsideWork::keepMark(mark, QImage(), QDateTime(kDay, QTime(10, 11, 12)), root,
                                       QStringLiteral("oTeacher"), why);
        };
    } else {
        QVERIFY(disk.setReadOnly(true));
        writer.addJob(SaveBoardContentThread::Merge, {{kDay, pageName(3)}});
        QVERIFY(writer.waitForIdle(kWorkTimeoutMs));
        QCOMPARE(writer.heldLists(), QStringList{list});
        QVERIFY(disk.setReadOnly(false));
        key = list;
        keep = [&writer, &list](const QDir &root, WriteFailure *why) {
            return writer.keepHeldAside(list, root.filePath(AsideWork::relativePath(list)), why);
        };
    }
    HeldSaves::hold(
        key, full, [] {}, {}, keep, HeldSaves::Kind(kind), QStringLiteral("held"));
    const auto forget = qScopeGuard([] { HeldSaves::clear(); });
    QVERIFY(disk.setReadOnly(true));

    WriteFailure why;
    QCOMPARE(HeldSaves::keepAside(folder.path(), &why), QStringList{key});
    QCOMPARE(why.cause(), WriteFailure::ReadOnly);
    const QByteArray log = appLog(m_app->path());
    const QString line = QStringLiteral("quit: %1 not kept in %2: not writable in ").arg(key, folder.path());
    QVERIFY2(log.contains(line.toUtf8()), qPrintable(line));
    if (kind == HeldSaves::PageList) {
        const QString listLine = QStringLiteral("page list %1 not kept in %2: not writable")
                                     .arg(list, folder.filePath(AsideWork::relativePath(list)));
        QVERIFY2(log.contains(listLine.toUtf8()), qPrintable(listLine));
    }
    QVERIFY(disk.setReadOnly(false));
    Settings().setSaveFileDirPath(QString());
}

// A cloud page shown in part stays in the cloud as it is: the box says where what the teacher
// changes on it goes, in both languages.
void TestHeldWork::cloudPageShownInPartSaysWhereChangesGo()
{
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("打开板书"), QString::fromUtf8("仅显示部分内容"),
          QString::fromUtf8("以下板书仅显示了部分内容:%1、%2。其中有此版本无法显示的内容,因此云端的这些板书保持原样:"
                            "您对它们的修改会另存为同一天的新板书,保存在本机和云端。")
              .arg(pageName(5), pageName(6)),
          QString::fromUtf8("知道了")}},
        {"en",
         {"Open board", "Shown in part",
          QStringLiteral("Pages shown in part: %1, %2. They hold something this version cannot show, so they stay in "
                         "the cloud as they are: what you change on them is saved as a new page of the same day, on "
                         "this computer and in the cloud.")
              .arg(pageName(5), pageName(6)),
          "Got it"}}};
    QVERIFY(BothLanguages::run([&](const QString &language) {
        ModalBoxReader reader(QStringLiteral("read_in_part_cloud_%1").arg(language));
        ReadInPartBox::tellCloud({pageName(5), pageName(6)});
        QVERIFY(reader.wait(kWorkTimeoutMs));
        QCOMPARE(reader.texts(), expected.value(language));
    }));
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestHeldWork>(argc, argv);
}

#include "test_heldwork.moc"
