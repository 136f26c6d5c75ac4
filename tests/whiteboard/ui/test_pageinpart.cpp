// Pages shown in part keep what they could not show, and nothing drawn on them is lost: a page
// with records of kinds the board reads past is saved with those records as they were found; a
// page beyond what a page may hold (pictures counted by their decoded size) keeps its files as
// they are, and what is drawn on it is saved as a page of its own right after it. The teacher is
// told so in a box, in both languages. The strokes are drawn with the real mouse through the X
// server, so nothing else may put a window under the pointer.
#include "AppResources.h"
#include "BoardViewTestSupport.h"
#include "BothLanguages.h"
#include "ModalBoxReader.h"
#include "NetworkAccess.h"
#include "PageListFile.h"
#include "PathItemGroup.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QtTest>

class TestPageInPart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(); }
    void cleanupTestCase();
    void nothingDrawnOnPagesShownInPartIsLost();
    void localDayIsBoundedAsACloudDay();
    void heavyPageIsSavedWhole();

private:
    TestAppDir *m_app = nullptr;
    qint64 m_clock = 1000;
};

namespace {
// Every file under folder with its bytes.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

QString pageName(int id)
{
    return QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QString::asprintf("%02d", id);
}

QByteArray pageXml(int id, const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"" + QByteArray::number(id) +
           "\" createtime=\"" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() +
           "090000\" rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" bgcolor=\"#000000\" bgstyle=\"0\">\n" + items +
           "</SceneState>\n";
}

QByteArray strokeXml(int y)
{
    return "<Item itemtype=\"65543\" pencolor=\"#ffffff\" penwidth=\"3\" penstyle=\"1\" points=\"100 " +
           QByteArray::number(y) + ",200 950,300 " + QByteArray::number(y) + ",\"/>\n";
}

// Page `id` of today: `photos` photos (a 108-megapixel header each, 414 MiB decoded: a tenth goes
// beyond the page's 4 GiB), then three strokes.
void writePhotoPage(const QDir &day, int id, int photos)
{
    const QString name = pageName(id);
    QByteArray items;
    for (int n = 1; n <= photos; ++n) {
        const QString picture = QStringLiteral("%1_picture_%2.png").arg(name).arg(n);
        writeFile(day.filePath(picture), pngHeaderOnly(12032, 9024));
        items += "<Item itemtype=\"65538\" filepath=\"" + picture.toLatin1() +
                 "\" rectL=\"0\" rectR=\"640\" rectT=\"0\" rectB=\"480\" pointX=\"" + QByteArray::number(100 * n) +
                 "\" pointY=\"100\"/>\n";
    }
    for (int s = 0; s < 3; ++s)
        items += strokeXml(900 + 50 * s);
    writeFile(day.filePath(name + QStringLiteral(".xml")), pageXml(id, items));
}

// Records of kinds an older board wrote and this one reads past: a line and a loose curve segment.
const QByteArray kOldLine = "<Item itemtype=\"65542\" pencolor=\"#ff0000\" penwidth=\"4\" points=\"1 2,3 4,\"/>";
const QByteArray kOldCurve = "<Item itemtype=\"65546\" points=\"5 6,7 8,9 10,\"/>";

int strokesOn(BoardScene *page)
{
    int n = 0;
    for (QGraphicsItem *item : page->items())
        n += item->type() == PathItemGroupType;
    return n;
}

// A stroke across the view at height y, drawn with the real mouse through the X server.
bool xStroke(BoardView *view, int y)
{
    const QPoint from = view->viewport()->mapToGlobal(QPoint(400, y));
    if (!runXdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"}))
        return false;
    for (int i = 1; i <= 10; ++i) {
        QTest::qWait(20);
        if (!runXdotool({"mousemove", "--sync", QString::number(from.x() + 40 * i), QString::number(from.y() + 5 * i)}))
            return false;
    }
    return runXdotool({"mouseup", "1"});
}

BoardScene *pageNamed(BoardView *view, const QString &name)
{
    for (BoardScene *s : qAsConst(view->scenes)) {
        if (s->fileNameNoSuffix() == name)
            return s;
    }
    return nullptr;
}
} // namespace

void TestPageInPart::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script (xdotool draws through it)");
    AppResources::initResources();
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

void TestPageInPart::cleanupTestCase()
{
    delete m_app;
}

// Today: page 01 beyond its limits (ten photos, the tenth beyond with the strokes after it) and page 02 with
// old records around a stroke. The board opens them with the box, a stroke is drawn on each
// (page 01 twice, left for page 02 between), the board goes as at a quit and opens again.
void TestPageInPart::nothingDrawnOnPagesShownInPartIsLost()
{
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("打开板书"), QString::fromUtf8("仅显示部分内容"),
          QString::fromUtf8("以下板书仅显示了部分内容:%1。其中有此版本无法显示的内容,它会原样保留在文件中,"
                            "您对这些板书的修改也会一并保存。以下板书的内容超出白板一次能打开的范围:%2。其文件保持原样,"
                            "您在上面画的内容会另存为紧随其后的新板书:%3。"),
          QString::fromUtf8("知道了")}},
        {"en",
         {"Open board", "Shown in part",
          "Pages shown in part: %1. They hold something this version cannot show: it stays in their files as it is, "
          "and what you change on them is saved with it.Pages %2 hold more than the board can open at once: their "
          "files stay as they are, and what you draw on them is saved as a page of its own after each: %3.",
          "Got it"}}};
    QVERIFY(BothLanguages::run([&](const QString &language) {
        QDir day = BaseScene::getContentDirByDate(QDate::currentDate());
        QVERIFY(day.removeRecursively());
        day = BaseScene::getContentDirByDate(QDate::currentDate());
        writePhotoPage(day, 1, 10);
        const QByteArray oldPage = pageXml(2, strokeXml(900) + kOldLine + "\n" + kOldCurve + "\n");
        writeFile(day.filePath(pageName(2) + QStringLiteral(".xml")), oldPage);
        writeFile(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()),
                  PageListFile::toXml({pageName(1), pageName(2)}));
        const QMap<QString, QByteArray> before = filesIn(day.path());
        const int logStart = appLog(m_app->path()).size();

        // The board opens today's pages at its start; the box comes up over it. What is drawn on
        // page 01 goes to page 03, the first number free.
        ModalBoxReader reader(QStringLiteral("page_in_part_%1").arg(language));
        auto *view = new BoardView;
        view->resize(1920, 1080);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(reader.wait(kWorkTimeoutMs));
        QStringList texts = expected.value(language);
        texts[2] = texts[2].arg(pageName(2), pageName(1), pageName(3));
        QCOMPARE(reader.texts(), texts);
        QCOMPARE(view->scenes.size(), 3);
        BoardScene *heavy = pageNamed(view, pageName(1));
        BoardScene *old = pageNamed(view, pageName(2));
        QVERIFY(heavy && old);
        QVERIFY(heavy->fileKept());
        QVERIFY(!old->fileKept() && old->readInPart());
        // The new page after today's takes the number after the one set aside.
        QCOMPARE(view->scenes.last()->fileNameNoSuffix(), pageName(4));

        view->raise();
        view->activateWindow();
        view->onSceneSelected(heavy);
        QVERIFY(xStroke(view, 300));
        QTRY_COMPARE_WITH_TIMEOUT(strokesOn(heavy), 1, 5000);
        view->onSceneSelected(old);
        QVERIFY(xStroke(view, 400));
        QTRY_COMPARE_WITH_TIMEOUT(strokesOn(old), 2, 5000);
        view->onSceneSelected(heavy);
        QVERIFY(xStroke(view, 500));
        QTRY_COMPARE_WITH_TIMEOUT(strokesOn(heavy), 2, 5000);
        // Quit as the program quits: the page on screen saved, then the board goes.
        view->saveCurrentBoardScene(false);
        delete view;
        QVERIFY(BoardScene::waitForSaves(10000));

        // Page 01's files are as they were; page 03 holds what was drawn on it, listed after it;
        // page 02 holds its old records as they were and both strokes.
        const QMap<QString, QByteArray> after = filesIn(day.path());
        for (const QString &name : before.keys()) {
            if (name.startsWith(pageName(1)))
                QVERIFY2(after.value(name) == before.value(name), qPrintable(name));
        }
        QVERIFY(!after.contains(pageName(1) + QStringLiteral(".jpg")));
        SceneState beside;
        QVERIFY(readSceneStateFile(day.filePath(pageName(3) + QStringLiteral(".xml")), &beside));
        QCOMPARE(beside.pathItemGroups.size(), 2);
        QVERIFY(beside.pixmapItems.isEmpty() && beside.keptRecords.isEmpty());
        QVERIFY(!QImage(day.filePath(pageName(3) + QStringLiteral(".jpg"))).isNull());
        const QByteArray oldSaved = after.value(pageName(2) + QStringLiteral(".xml"));
        QVERIFY2(oldSaved.contains(kOldLine) && oldSaved.contains(kOldCurve), oldSaved.constData());
        SceneState oldRead;
        QVERIFY(readSceneStateFile(day.filePath(pageName(2) + QStringLiteral(".xml")), &oldRead));
        QCOMPARE(oldRead.pathItemGroups.size(), 2);
        QStringList listed;
        QVERIFY(
            PageListFile::readPageListFile(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()), &listed));
        QCOMPARE(listed.mid(0, 3), (QStringList{pageName(1), pageName(3), pageName(2)}));
        const QByteArray log = appLog(m_app->path()).mid(logStart);
        QVERIFY2(log.contains(
                     QStringLiteral("beyond the page's limits (4096 MB held): items from item 10 on skipped").toUtf8()),
                 log.constData());
        QVERIFY2(log.contains(QStringLiteral("page %1 was read in part: what is drawn on it is saved as page %2")
                                  .arg(pageName(1), pageName(3))
                                  .toUtf8()),
                 log.constData());

        // Opened again, the pages show what was drawn on them.
        ModalBoxReader again;
        view = new BoardView;
        view->resize(1920, 1080);
        view->show();
        QVERIFY(again.wait(10000));
        QVERIFY(pageNamed(view, pageName(1)) && pageNamed(view, pageName(1))->fileKept());
        QVERIFY(pageNamed(view, pageName(3)));
        QCOMPARE(strokesOn(pageNamed(view, pageName(3))), 2);
        QCOMPARE(strokesOn(pageNamed(view, pageName(2))), 2);
        delete view;
        QVERIFY(BoardScene::waitForSaves(10000));
    }));
}

// The pages of a local day together hold no more than a cloud day may: three pages of nine
// photos each (3.6 GiB) fit one by one, the third goes beyond the day's 8 GiB and keeps its file.
void TestPageInPart::localDayIsBoundedAsACloudDay()
{
    QDir day = BaseScene::getContentDirByDate(QDate::currentDate());
    QVERIFY(day.removeRecursively());
    day = BaseScene::getContentDirByDate(QDate::currentDate());
    for (int id = 1; id <= 3; ++id)
        writePhotoPage(day, id, 9);
    QVERIFY(writeFile(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()),
                      PageListFile::toXml({pageName(1), pageName(2), pageName(3)})));
    const int logStart = appLog(m_app->path()).size();
    ModalBoxReader reader;
    auto *view = new BoardView;
    view->resize(1920, 1080);
    view->show();
    QVERIFY(reader.wait(kWorkTimeoutMs));
    const QList<bool> kept{pageNamed(view, pageName(1))->fileKept(), pageNamed(view, pageName(2))->fileKept(),
                           pageNamed(view, pageName(3))->fileKept()};
    QCOMPARE(kept, (QList<bool>{false, false, true}));
    const QByteArray log = appLog(m_app->path()).mid(logStart);
    const QString line = QStringLiteral("page file %1: beyond what the pages read with it may hold (8192 MB held)")
                             .arg(day.filePath(pageName(3) + QStringLiteral(".xml")));
    QVERIFY2(log.contains(line.toUtf8()), log.constData());
    delete view;
    QVERIFY(BoardScene::waitForSaves(10000));
}

// What ten fingers draw in seven minutes: 40 strokes of 15,000 points ahead of 3 short ones. It
// opens whole, and a stroke drawn on it is saved with all 43 before it.
void TestPageInPart::heavyPageIsSavedWhole()
{
    QDir day = BaseScene::getContentDirByDate(QDate::currentDate());
    QVERIFY(day.removeRecursively());
    day = BaseScene::getContentDirByDate(QDate::currentDate());
    const QString name = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("01");
    const QByteArray stroke = "<Item itemtype=\"65543\" pencolor=\"#ffffff\" penwidth=\"3\" penstyle=\"1\" points=\"";
    QByteArray points;
    for (int i = 0; i < 15000; ++i)
        points += QByteArray::number(100 + i % 5000) + ' ' + QByteArray::number(200 + i / 5000) + ',';
    const QByteArray items =
        (stroke + points + "\"/>\n").repeated(40) + (stroke + "100 900,200 950,300 900,\"/>\n").repeated(3);
    QVERIFY(writeFile(day.filePath(name + QStringLiteral(".xml")),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"1\" createtime=\"" +
                          QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                          "090000\" rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" bgcolor=\"#000000\" "
                          "bgstyle=\"0\">\n" +
                          items + "</SceneState>\n"));
    QVERIFY(writeFile(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()), PageListFile::toXml({name})));

    auto *view = new BoardView;
    view->resize(1920, 1080);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    BoardScene *heavy = view->scenes.first();
    QCOMPARE(heavy->fileNameNoSuffix(), name);
    QVERIFY(!heavy->readInPart());
    view->onSceneSelected(heavy);
    boardviewtest::drawStroke(view, 600, &m_clock);
    view->saveCurrentBoardScene(false);
    delete view;
    QVERIFY(BoardScene::waitForSaves(20000));

    SceneState saved;
    QVERIFY(readSceneStateFile(day.filePath(name + QStringLiteral(".xml")), &saved));
    QVERIFY(!saved.readInPart);
    QCOMPARE(saved.pathItemGroups.size(), 44);
    int longStrokes = 0;
    for (const PathItemGroupState &g : qAsConst(saved.pathItemGroups))
        longStrokes += g.segments.size() == 5000 ? 1 : 0;
    QCOMPARE(longStrokes, 40);
}

QTEST_MAIN(TestPageInPart)
#include "test_pageinpart.moc"
