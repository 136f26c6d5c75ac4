// A page whose file holds more than a page may hold (pictures counted by their decoded size)
// opens with what fits, the teacher is told in a box (in both languages), and the page is never
// saved: drawn on, left for a new page, chosen again, drawn on and quit, its files stay as they
// were on disk.
#include "AppResources.h"
#include "BoardViewTestSupport.h"
#include "BothLanguages.h"
#include "ModalBoxReader.h"
#include "NetworkAccess.h"
#include "PageListFile.h"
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
    void cleanupTestCase();
    void pageBeyondItsLimitsIsKeptAsItIs();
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

// Today's page 01: ten photos (a 108-megapixel header each, 414 MiB decoded: the tenth goes
// beyond the page's 4 GiB) and three strokes after them.
QString writeHeavyPage(const QDir &day)
{
    const QString name = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("01");
    QByteArray items;
    for (int n = 1; n <= 10; ++n) {
        const QString picture = QStringLiteral("%1_picture_%2.png").arg(name).arg(n);
        writeFile(day.filePath(picture), pngHeaderOnly(12032, 9024));
        items += "<Item itemtype=\"65538\" filepath=\"" + picture.toLatin1() +
                 "\" rectL=\"0\" rectR=\"640\" rectT=\"0\" rectB=\"480\" pointX=\"" + QByteArray::number(100 * n) +
                 "\" pointY=\"100\"/>\n";
    }
    for (int s = 0; s < 3; ++s)
        items += "<Item itemtype=\"65543\" pencolor=\"#ffffff\" penwidth=\"3\" penstyle=\"1\" points=\"100 " +
                 QByteArray::number(900 + 50 * s) + ",200 950,300 " + QByteArray::number(900 + 50 * s) + ",\"/>\n";
    writeFile(day.filePath(name + QStringLiteral(".xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"1\" createtime=\"" +
                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                  "090000\" rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" bgcolor=\"#000000\" "
                  "bgstyle=\"0\">\n" +
                  items + "</SceneState>\n");
    writeFile(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()), PageListFile::toXml({name}));
    return name;
}
} // namespace

void TestPageInPart::initTestCase()
{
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

void TestPageInPart::pageBeyondItsLimitsIsKeptAsItIs()
{
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("打开板书"), QString::fromUtf8("仅显示部分内容"),
          QString::fromUtf8("以下板书仅显示了部分内容:%1。其内容超出白板一次能打开的范围,或含有此版本无法读取的"
                            "内容。为保持其文件完整,对这些板书的修改不会被保存。"),
          QString::fromUtf8("知道了")}},
        {"en",
         {"Open board", "Shown in part",
          "Pages shown in part: %1. They hold more than the board can open at once, or something this version "
          "cannot read. To keep their files whole, what you change on them is not saved.",
          "Got it"}}};
    QVERIFY(BothLanguages::run([&](const QString &language) {
        QDir day = BaseScene::getContentDirByDate(QDate::currentDate());
        QVERIFY(day.removeRecursively());
        day = BaseScene::getContentDirByDate(QDate::currentDate());
        const QString name = writeHeavyPage(day);
        const QMap<QString, QByteArray> before = filesIn(day.path());
        const int logStart = appLog(m_app->path()).size();

        // The board opens today's pages at its start; the box comes up over it.
        ModalBoxReader reader(QStringLiteral("page_in_part_%1").arg(language));
        auto *view = new BoardView;
        view->resize(1920, 1080);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(reader.wait(10000));
        QStringList texts = expected.value(language);
        texts[2] = texts[2].arg(name);
        QCOMPARE(reader.texts(), texts);
        // The board opens on a new page after today's.
        QCOMPARE(view->scenes.size(), 2);
        BoardScene *heavy = view->scenes.first();
        QCOMPARE(heavy->fileNameNoSuffix(), name);
        QVERIFY(heavy->readInPart());
        QVERIFY(!view->scenes.last()->readInPart());

        // Chosen, drawn on, left for a new page, chosen again, drawn on, and quit as the program
        // quits.
        view->onSceneSelected(heavy);
        QCOMPARE(view->boardScene(), heavy);
        boardviewtest::drawStroke(view, 300, &m_clock);
        view->onNewBoard();
        boardviewtest::drawStroke(view, 400, &m_clock);
        QVERIFY(BoardScene::waitForSaves(10000));
        view->onSceneSelected(heavy);
        QCOMPARE(view->boardScene(), heavy);
        boardviewtest::drawStroke(view, 500, &m_clock);
        view->saveCurrentBoardScene(false);
        delete view;
        QVERIFY(BoardScene::waitForSaves(10000));

        // The page's files are as they were; the new page was saved beside them.
        const QMap<QString, QByteArray> after = filesIn(day.path());
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            if (!it.key().endsWith(QLatin1String(".pagelist")))
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        QVERIFY(!after.contains(name + QStringLiteral(".jpg")));
        QStringList listed;
        QVERIFY(
            PageListFile::readPageListFile(BaseScene::getBoardContentFilePathByDate(QDate::currentDate()), &listed));
        QCOMPARE(listed.first(), name);
        const QByteArray log = appLog(m_app->path()).mid(logStart);
        QVERIFY2(log.contains(
                     QStringLiteral("beyond the page's limits (4096 MB held): items from item 10 on skipped").toUtf8()),
                 log.constData());
        QVERIFY2(log.contains(QStringLiteral("page %1 was read in part: not saved").arg(name).toUtf8()),
                 log.constData());
    }));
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
