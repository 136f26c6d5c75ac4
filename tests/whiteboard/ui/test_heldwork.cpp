// Work kept aside at a quit and brought back at a start, and the two boxes that tell the teacher
// about it, read in both languages. The page comes from a real page on the board; the save folder
// is a small filesystem of the test's own (in a mount namespace of its own), which it can make
// read-only.
#include "AppResources.h"
#include "AsideWork.h"
#include "BoardScene.h"
#include "BoardFolders.h"
#include "BothLanguages.h"
#include "HeldWorkBoxes.h"
#include "ModalBoxReader.h"
#include "PageListFile.h"
#include "PathItemGroup.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QtTest>

class TestHeldWork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keptWorkComesBack_data();
    void keptWorkComesBack();
    void quitBoxSaysWhatIsHeldAndWhy_data();
    void quitBoxSaysWhatIsHeldAndWhy();

private:
    QTemporaryDir m_dir;
    QScopedPointer<TestAppDir> m_app;
};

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
    QTest::newRow("nothing written since") << "";
    QTest::newRow("the page written since") << "written";
    QTest::newRow("no room yet") << "read-only";
}

// Page 03 (two strokes) and a screen mark are kept aside; a start brings them back into the
// save folder: in place, beside a page 03 written since, or not at all while the disk takes
// nothing (then they stay aside, and the box says so).
void TestHeldWork::keptWorkComesBack()
{
    QFETCH(QString, since);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    SmallDisk disk;
    QVERIFY(disk.mount(m_dir.filePath(tag + QStringLiteral("/saves")), 8 * 1024 * 1024, 200));
    Settings().setSaveFileDirPath(disk.path());
    const QString aside = m_dir.filePath(tag + QStringLiteral("/aside"));
    QVERIFY(QDir().mkpath(AsideWork::folderIn(aside)));
    const QDir folder(AsideWork::folderIn(aside));

    QScopedPointer<BoardScene> page(pageWithStrokes(3, 2));
    QVERIFY(AsideWork::keepPage(BoardPageSnapshot::take(page.data()), folder));
    QImage mark(320, 180, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    QVERIFY(AsideWork::keepMark(mark, QImage(), QDateTime(kDay, QTime(10, 11, 12)), folder));

    const QDir day = BoardFolders::getContentDirByDate(kDay);
    const QString list = BoardFolders::getBoardContentFilePathByDate(kDay);
    QVERIFY(writeFile(list, PageListFile::toXml({pageName(1), pageName(3)})));
    if (since == QLatin1String("written")) {
        QTest::qWait(20);
        QScopedPointer<BoardScene> later(pageWithStrokes(3, 1));
        const BoardPageSnapshot written = BoardPageSnapshot::take(later.data());
        QVERIFY(writeSceneStateFile(&written.state, day.filePath(pageName(3) + QStringLiteral(".xml"))));
    }
    if (since == QLatin1String("read-only"))
        QVERIFY(disk.setReadOnly(true));

    const AsideWork::Report report = AsideWork::bringBack({aside});
    QStringList listed;
    PageListFile::readPageListFile(list, &listed);
    const QStringList marks = QDir(day.filePath(QStringLiteral("ScreenMarks"))).entryList(QDir::Files);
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

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestHeldWork>(argc, argv);
}

#include "test_heldwork.moc"
