#include "AppFolder.h"
#include "AppResources.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "NetworkAccess.h"
#include "PageListFile.h"
#include "SaveBoardContentThread.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "SharedMutexes.h"
#include "TestSupport.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

// The board's pages through quit and restart against the local object storage and web
// service: day lists, page files, uploads and index entries, slow saves, damaged lists.
class TestBoardFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pagesComeBackAfterRestart();
    void neverSavedPageIsNoMissingFile();
    void markIndexEntry();
    void indexEntriesPerSave_data();
    void indexEntriesPerSave();
    void slowSaveWhilePagesGo_data();
    void slowSaveWhilePagesGo();
    void loadedPagesKeepTheirNames_data();
    void loadedPagesKeepTheirNames();
    void badListsKeepTheBoard_data();
    void badListsKeepTheBoard();
    void dayComesBackInListOrder();
    void replacedPagesGo();
    void savingPageKeepsItsIdWhenDeleted();
    void largestIdLeavesRoomForNewPages();

private:
    void draw(BoardView *view, int y);
    void answerNextBoxOk();
    // Quit as the main window does, then wait for the list writer and the saves.
    void quit(BoardView *view);
    QStringList puts() const;
    QList<QJsonObject> indexEntries() const;
    QString dayDir() const { return BaseScene::getContentDirByDate(QDate::currentDate()).path(); }
    QStringList listedNames(const QString &listPath) const;

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    BoardView *m_view = nullptr;
    qint64 m_clock = 1000;
};

static const char *kKeyId = "BRASKOTESTKEY001";
static const char *kSecret = "BraskoTestSecret0123456789wxyz";

void TestBoardFiles::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    AppResources::initResources();
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app = new TestAppDir;
    // Every service address names the servers below or none.
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QVERIFY(writeServiceDeployment(m_app->path(), m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   m_web.baseUrl()));
}

void TestBoardFiles::init()
{
    waitAwayFromMidnight();
    QVERIFY(m_storage.reset());
    QVERIFY(m_web.reset());
    QDir(BaseScene::getRootDir()).removeRecursively();
}

void TestBoardFiles::cleanup()
{
    if (m_view)
        quit(m_view);
    m_view = nullptr;
}

void TestBoardFiles::cleanupTestCase()
{
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

void TestBoardFiles::draw(BoardView *view, int y)
{
    QWidget *vp = view->viewport();
    view->boardScene()->setClock([this] { return m_clock; });
    qint64 &clock = m_clock;
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, y));
    for (int x = 130; x <= 700; x += 30) {
        clock += 30;
        QMouseEvent move(QEvent::MouseMove, QPoint(x, y + x / 10), vp->mapToGlobal(QPoint(x, y + x / 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(700, y + 70));
    QVERIFY(view->boardScene()->isModified());
}

void TestBoardFiles::answerNextBoxOk()
{
    QTimer::singleShot(50, this, [] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("btn_ok"));
        QVERIFY(ok);
        ok->click();
    });
}

void TestBoardFiles::quit(BoardView *view)
{
    view->saveCurrentBoardScene(false);
    QVERIFY(view->contentWriter()->waitForIdle(5000));
    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    QCoreApplication::processEvents();
    delete view;
}

QStringList TestBoardFiles::puts() const
{
    QStringList out;
    for (const QJsonValue &v : m_storage.requestLog()) {
        if (v.toObject().value("method").toString() == QLatin1String("PUT"))
            out << v.toObject().value("path").toString();
    }
    return out;
}

QList<QJsonObject> TestBoardFiles::indexEntries() const
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : m_web.requestLog()) {
        const QJsonObject e = v.toObject();
        if (!e.value("path").toString().endsWith(QLatin1String("/blackboard/addsingleblackboard")))
            continue;
        const QByteArray body = QByteArray::fromBase64(e.value("body64").toString().toLatin1());
        out << QJsonDocument::fromJson(body).object();
    }
    return out;
}

QStringList TestBoardFiles::listedNames(const QString &listPath) const
{
    QStringList names;
    PageListFile::readPageListFile(listPath, &names);
    return names;
}

void TestBoardFiles::pagesComeBackAfterRestart()
{
    auto *view = new BoardView;
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view, kWorkTimeoutMs));
    QCOMPARE(view->scenes.size(), 1);
    BoardScene *a = view->boardScene();
    draw(view, 200);
    QVERIFY(!QTest::currentTestFailed());
    view->onNewBoard();
    BoardScene *b = view->boardScene();
    draw(view, 300);
    view->onNewBoard();
    BoardScene *c = view->boardScene();
    draw(view, 400);
    const QString nameA = a->fileNameNoSuffix(), nameB = b->fileNameNoSuffix(), nameC = c->fileNameNoSuffix();
    const QDateTime createdA = a->createTime();
    QCOMPARE(QSet<QString>({nameA, nameB, nameC}).size(), 3);

    // Deleting B (C current, drawn on) shows A; C keeps what was drawn.
    answerNextBoxOk();
    view->onSceneRemoved(b);
    QCOMPARE(view->scenes, (QList<BoardScene *>{a, c}));
    QCOMPARE(view->boardScene(), a);
    quit(view);

    const QString list = BaseScene::getBoardContentFilePathByDate(QDate::currentDate());
    QCOMPARE(listedNames(list), (QStringList{nameA, nameC}));
    QStringList expectedPuts;
    for (const QString &n : {nameA, nameB, nameC}) {
        QVERIFY2(QFileInfo::exists(dayDir() + "/" + n + ".jpg"), qPrintable(n));
        QVERIFY(QFileInfo::exists(dayDir() + "/" + n + ".xml"));
        const QString key = QStringLiteral("/braskosave/BraskoSaves/%1/%2/%3/%3")
                                .arg(QDate::currentDate().toString("yyyyMMdd"), AppFolder::deviceId(), n);
        expectedPuts << key + ".jpg" << key + ".xml";
    }
    // Each page once: its picture, then its state file.
    const QStringList put = puts();
    QCOMPARE(put.size(), expectedPuts.size());
    for (int i = 0; i < expectedPuts.size(); i += 2) {
        QCOMPARE(put.count(expectedPuts.at(i)), 1);
        QCOMPARE(put.count(expectedPuts.at(i + 1)), 1);
        QVERIFY(put.indexOf(expectedPuts.at(i)) < put.indexOf(expectedPuts.at(i + 1)));
    }

    // One index entry per saved page.
    QVERIFY(waitUntil([this] { return indexEntries().size() >= 3; }, kWorkTimeoutMs));
    QTest::qWait(100);
    const QList<QJsonObject> entries = indexEntries();
    QCOMPARE(entries.size(), 3);
    QSet<QString> images;
    for (const QJsonObject &e : entries)
        images.insert(e.value("image").toString());
    QCOMPARE(images, (QSet<QString>{m_storage.baseUrl() + expectedPuts.at(0), m_storage.baseUrl() + expectedPuts.at(2),
                                    m_storage.baseUrl() + expectedPuts.at(4)}));
    const QString url = m_storage.baseUrl() + expectedPuts.first();
    QJsonObject first;
    for (const QJsonObject &e : entries) {
        if (e.value("image").toString() == url)
            first = e;
    }
    QCOMPARE(first.value("device_id").toString(), AppFolder::deviceId());
    QCOMPARE(first.value("image").toString(), url);
    // The state file the save uploaded, at its public address.
    QCOMPARE(first.value("xml_path").toString(), m_storage.baseUrl() + expectedPuts.at(1));
    QCOMPARE(first.value("unionid").toString(), QString());
    QCOMPARE(first.value("type").toString(), QStringLiteral("1"));
    QCOMPARE(qlonglong(first.value("file_memory").toDouble()), QFileInfo(dayDir() + "/" + nameA + ".jpg").size());
    QCOMPARE(first.value("time").toString(), createdA.toString("yyyyMMddhhmmss"));

    QMap<QString, QByteArray> before;
    for (const QString &n : {nameA, nameB, nameC})
        before[n] = readFile(dayDir() + "/" + n + ".xml") + readFile(dayDir() + "/" + n + ".jpg");

    // Start again: A and C come back in order under their names, then one new page.
    QVERIFY(m_storage.reset());
    m_view = new BoardView;
    QCOMPARE(m_view->scenes.size(), 3);
    QCOMPARE(m_view->scenes.at(0)->fileNameNoSuffix(), nameA);
    QCOMPARE(m_view->scenes.at(1)->fileNameNoSuffix(), nameC);
    const QString nameD = m_view->scenes.at(2)->fileNameNoSuffix();
    QVERIFY(!QStringList({nameA, nameB, nameC}).contains(nameD));
    QVERIFY(!m_view->scenes.at(0)->items().isEmpty());
    QVERIFY(!m_view->scenes.at(1)->items().isEmpty());
    QCOMPARE(m_view->boardScene(), m_view->scenes.at(2));
    quit(m_view);
    m_view = nullptr;
    for (const QString &n : {nameA, nameB, nameC})
        QCOMPARE(readFile(dayDir() + "/" + n + ".xml") + readFile(dayDir() + "/" + n + ".jpg"), before[n]);
    QCOMPARE(puts(), QStringList());
    QCOMPARE(listedNames(list), (QStringList{nameA, nameC, nameD}));
}

// The new empty page of every start is listed but never saved: the next start does not
// report it as a missing file, and the pages with files come back. A listed page whose state
// file went while its picture stayed is still reported.
void TestBoardFiles::neverSavedPageIsNoMissingFile()
{
    auto *view = new BoardView;
    const QString empty = view->boardScene()->fileNameNoSuffix();
    view->onNewBoard();
    draw(view, 200);
    QVERIFY(!QTest::currentTestFailed());
    const QString drawn = view->boardScene()->fileNameNoSuffix();
    quit(view);
    QVERIFY(waitUntil([this] { return indexEntries().size() == 1; }, kWorkTimeoutMs));
    const QString list = BaseScene::getBoardContentFilePathByDate(QDate::currentDate());
    QCOMPARE(listedNames(list), (QStringList{empty, drawn}));
    QVERIFY(!QFileInfo::exists(dayDir() + "/" + empty + ".xml"));
    QVERIFY(!QFileInfo::exists(dayDir() + "/" + empty + ".jpg"));

    const QByteArray missing = "open file " + dayDir().toUtf8() + "/";
    int logStart = appLog(m_app->path()).size();
    view = new BoardView;
    QCOMPARE(view->scenes.size(), 2);
    QCOMPARE(view->scenes.at(0)->fileNameNoSuffix(), drawn);
    QVERIFY(!view->scenes.at(0)->items().isEmpty());
    QByteArray log = appLog(m_app->path()).mid(logStart);
    QVERIFY2(!log.contains(missing), log.constData());
    QVERIFY(listedNames(list).contains(drawn));
    quit(view);

    QVERIFY(QFile::remove(dayDir() + "/" + drawn + ".xml"));
    logStart = appLog(m_app->path()).size();
    m_view = new BoardView;
    log = appLog(m_app->path()).mid(logStart);
    QVERIFY2(log.contains(missing + drawn.toUtf8() + ".xml error: "), log.constData());
    QVERIFY2(log.count(missing) == 1, log.constData());
}

void TestBoardFiles::markIndexEntry()
{
    QPointer<BoardScene> mark = new BoardScene;
    mark->setSceneRect(0, 0, 1920, 1080);
    mark->addRect(10, 10, 300, 200, QPen(Qt::red, 5));
    mark->saveScreenMark();
    QVERIFY(waitUntil([&] { return mark.isNull(); }, kWorkTimeoutMs));
    QVERIFY(waitUntil([this] { return indexEntries().size() == 1; }, kWorkTimeoutMs));
    const QJsonObject e = indexEntries().first();
    QCOMPARE(e.value("type").toString(), QStringLiteral("2"));
    QVERIFY(!e.contains("xml_path"));
    QVERIFY(e.value("image").toString().endsWith(".png"));
}

void TestBoardFiles::indexEntriesPerSave_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("uploadFails");
    QTest::addColumn<int>("entries");
    QTest::newRow("unchanged page left") << false << false << false << 0;
    QTest::newRow("unchanged page forced") << false << true << false << 1;
    QTest::newRow("changed page left") << true << false << false << 1;
    QTest::newRow("upload fails") << true << false << true << 0;
}

void TestBoardFiles::indexEntriesPerSave()
{
    QFETCH(bool, modified);
    QFETCH(bool, force);
    QFETCH(bool, uploadFails);
    QFETCH(int, entries);
    BoardScene page;
    page.setSceneRect(0, 0, 5760, 3240);
    page.addRect(100, 100, 400, 300, QPen(Qt::white, 4));
    page.setModified(modified);
    if (uploadFails)
        QVERIFY(m_storage.setFault(QJsonObject{{"mode", "status"}, {"status", 500}, {"path", "/braskosave/"}}));
    page.saveBoardPage(force);
    QVERIFY(!page.isModified());
    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    // The entries come, or the upload they would follow was tried; then none more in a window.
    if (entries > 0)
        QVERIFY(waitUntil([&] { return indexEntries().size() >= entries; }, kWorkTimeoutMs));
    else if (uploadFails)
        QVERIFY(waitUntil([&] { return !puts().isEmpty(); }, kWorkTimeoutMs));
    TimedStep later(300);
    later.start();
    QVERIFY(later.wait());
    QCOMPARE(indexEntries().size(), entries);
    // A failed upload leaves the local files.
    QCOMPARE(QFileInfo::exists(page.imageFilePath()), modified || force);
    QCOMPARE(QFileInfo::exists(page.stateFilePath()), modified || force);
    if (entries == 0)
        return;
    // A second forced save posts its own entry.
    page.saveBoardPage(true);
    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    QVERIFY(waitUntil([&] { return indexEntries().size() == entries + 1; }, kWorkTimeoutMs));
}

void TestBoardFiles::slowSaveWhilePagesGo_data()
{
    QTest::addColumn<bool>("loadOtherDay");
    QTest::newRow("load another day") << true;
    QTest::newRow("delete the saving page") << false;
}

void TestBoardFiles::slowSaveWhilePagesGo()
{
    QFETCH(bool, loadOtherDay);
    // Another day with one page.
    const QDate other(2026, 3, 9);
    SceneState state;
    state.id = 4;
    state.createTime = QDateTime(other, QTime(9, 0));
    const QDir otherDir = BaseScene::getContentDirByDate(other);
    QVERIFY(writeSceneStateFile(&state, otherDir.filePath("26030904.xml")));
    QVERIFY(writeFile(otherDir.filePath("20260309.pagelist"), PageListFile::toXml({"26030904"})));

    m_view = new BoardView;
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view, kWorkTimeoutMs));
    BoardScene *a = m_view->boardScene();
    draw(m_view, 200);
    const QString nameA = a->fileNameNoSuffix();
    QVERIFY(m_storage.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 1500}, {"path", "/braskosave/"}}));
    m_view->onNewBoard(); // A's save is held up by the storage
    if (loadOtherDay) {
        QVERIFY(m_view->loadBoardContent(otherDir.filePath("20260309.pagelist")));
        QCOMPARE(m_view->scenes.size(), 1);
        QCOMPARE(m_view->boardScene()->fileNameNoSuffix(), QStringLiteral("26030904"));
    } else {
        answerNextBoxOk();
        m_view->onSceneRemoved(a);
        QCOMPARE(m_view->scenes.size(), 1);
    }
    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    QVERIFY(waitUntil([this] { return indexEntries().size() == 1; }, kWorkTimeoutMs));
    QVERIFY(indexEntries().first().value("image").toString().endsWith(nameA + ".jpg"));
    QVERIFY(QFileInfo::exists(dayDir() + "/" + nameA + ".xml"));
    QVERIFY(QFileInfo::exists(
        m_store.filePath(QStringLiteral("braskosave/BraskoSaves/%1/%2/%3/%3.xml")
                             .arg(QDate::currentDate().toString("yyyyMMdd"), AppFolder::deviceId(), nameA))));
}

void TestBoardFiles::loadedPagesKeepTheirNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("storedId");
    QTest::addColumn<QDate>("storedDay");
    QTest::addColumn<bool>("renumbered");
    QTest::newRow("stored id") << "26030904" << 4 << QDate(2026, 3, 9) << false;
    QTest::newRow("stored id differs from the name") << "26030905" << 7 << QDate(2026, 3, 9) << false;
    QTest::newRow("stored day differs from the name") << "26030906" << 6 << QDate(2026, 3, 10) << true;
}

void TestBoardFiles::loadedPagesKeepTheirNames()
{
    QFETCH(QString, name);
    QFETCH(int, storedId);
    QFETCH(QDate, storedDay);
    QFETCH(bool, renumbered);
    const QDir dir = BaseScene::getContentDirByDate(QDate(2026, 3, 9));
    SceneState state;
    state.id = storedId;
    state.createTime = QDateTime(storedDay, QTime(9, 0));
    state.rect = QRectF(0, 0, 5760, 3240);
    QVERIFY(writeSceneStateFile(&state, dir.filePath(name + ".xml")));
    const QByteArray stored = readFile(dir.filePath(name + ".xml"));
    QVERIFY(writeFile(dir.filePath("20260309.pagelist"), PageListFile::toXml({name})));
    // The other day already has a page 1 that is not open.
    const QDir otherDir = BaseScene::getContentDirByDate(QDate(2026, 3, 10));
    QVERIFY(writeFile(otherDir.filePath("26031001.xml"), "<BoardScene/>"));

    m_view = new BoardView;
    QVERIFY(m_view->loadBoardContent(dir.filePath("20260309.pagelist")));
    QCOMPARE(m_view->scenes.size(), 1);
    BoardScene *page = m_view->boardScene();
    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    QVERIFY(m_view->contentWriter()->waitForIdle(5000));
    QCOMPARE(readFile(dir.filePath(name + ".xml")), stored);
    QCOMPARE(readFile(otherDir.filePath("26031001.xml")), QByteArray("<BoardScene/>"));
    if (!renumbered) {
        QCOMPARE(page->fileNameNoSuffix(), name);
        QVERIFY(!QFileInfo::exists(otherDir.filePath("20260310.pagelist")));
        return;
    }
    // Saved at once under a name no file had, and listed on its day.
    const QString fresh = page->fileNameNoSuffix();
    QVERIFY(fresh.startsWith("260310"));
    QVERIFY(fresh != QLatin1String("26031001"));
    QVERIFY(QFileInfo::exists(otherDir.filePath(fresh + ".jpg")));
    QVERIFY(QFileInfo::exists(otherDir.filePath(fresh + ".xml")));
    QCOMPARE(listedNames(otherDir.filePath("20260310.pagelist")), QStringList{fresh});
}

void TestBoardFiles::badListsKeepTheBoard_data()
{
    QTest::addColumn<QByteArray>("list"); // empty: no list file
    QTest::addColumn<QByteArray>("page"); // state file 26030901.xml, empty: none
    QTest::addColumn<bool>("dayFolderStays");
    const QByteArray page = "<BoardScene><id>1</id></BoardScene>";
    QTest::newRow("naming nothing") << QByteArray("<BoardPageContent/>") << QByteArray() << true;
    QTest::newRow("damaged list") << QByteArray("<BoardPageContent><BoardPage>26030901") << QByteArray() << true;
    QTest::newRow("unreadable page") << PageListFile::toXml({"26030901"}) << QByteArray("<Board<<") << true;
    QTest::newRow("name outside the day")
        << QByteArray("<BoardPageContent><BoardPage>../../26030901</BoardPage></BoardPageContent>") << page << true;
    QTest::newRow("no list") << QByteArray() << QByteArray() << false;
}

void TestBoardFiles::badListsKeepTheBoard()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, page);
    QFETCH(bool, dayFolderStays);
    const QDate day(2026, 3, 9);
    const QString root = BaseScene::getRootDir().path();
    const QString dir = BaseScene::getContentDirByDate(day).path();
    const QString listPath = dir + "/20260309.pagelist";
    if (!list.isEmpty())
        QVERIFY(writeFile(listPath, list));
    if (!page.isEmpty())
        QVERIFY(writeFile(dir + "/26030901.xml", page));

    m_view = new BoardView;
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view, kWorkTimeoutMs));
    draw(m_view, 200);
    m_view->onNewBoard();
    const QList<BoardScene *> open = m_view->scenes;
    BoardScene *current = m_view->boardScene();
    m_view->onBoardDateSelected(0, QStringLiteral("20260309"));
    QCOMPARE(m_view->scenes, open);
    QCOMPARE(m_view->boardScene(), current);
    QVERIFY(QFileInfo(root).isDir());
    QCOMPARE(QFileInfo(dir).isDir(), dayFolderStays);
    if (!list.isEmpty())
        QCOMPARE(readFile(listPath), list);
    if (!page.isEmpty())
        QCOMPARE(readFile(dir + "/26030901.xml"), page);
    // A day that is no date does nothing.
    m_view->onBoardDateSelected(0, QStringLiteral("2026-03-09"));
    QCOMPARE(m_view->scenes, open);
}

// A day of many pages comes back in the order of its list, each page with its own strokes,
// whatever order their files are read in; damaged and missing files are left out.
void TestBoardFiles::dayComesBackInListOrder()
{
    const QDate day(2026, 3, 9);
    const QDir dir = BaseScene::getContentDirByDate(day);
    const QList<int> ids = {7, 3, 12, 1, 15, 9, 4, 16, 2, 11, 5, 14, 8, 13, 6, 10};
    QStringList listed;
    QStringList expected;
    QList<int> strokes;
    for (int id : ids) {
        const QString name = QStringLiteral("260309") + QString::asprintf("%02d", id);
        listed << name;
        SceneState state;
        state.id = id;
        state.createTime = QDateTime(day, QTime(9, id));
        state.updateTime = state.createTime;
        state.rect = QRectF(0, 0, 5760, 3240);
        // Pages of very different sizes, so that their reads end in another order.
        const int count = (id % 4) * 300 + id;
        for (int k = 0; k < count; ++k) {
            PathItemGroupState group;
            group.type = 65543;
            group.segments.append(CurveSegment{QPointF(k, id), QPointF(k + 5, id + 5), QPointF(k + 2, id)});
            state.pathItemGroups.append(group);
        }
        QVERIFY(writeSceneStateFile(&state, dir.filePath(name + ".xml")));
        if (id == 12) {
            // Damaged: cut short.
            const QByteArray bytes = readFile(dir.filePath(name + ".xml"));
            QVERIFY(writeFile(dir.filePath(name + ".xml"), bytes.left(bytes.size() / 2)));
        } else if (id == 4) {
            // Only its picture is left.
            QVERIFY(QFile::remove(dir.filePath(name + ".xml")));
            QVERIFY(writeFile(dir.filePath(name + ".jpg"), "jpeg"));
        } else if (id == 14) {
            // Never drawn on: no file at all.
            QVERIFY(QFile::remove(dir.filePath(name + ".xml")));
        } else {
            expected << name;
            strokes << count;
        }
    }
    QVERIFY(writeFile(dir.filePath("20260309.pagelist"), PageListFile::toXml(listed)));

    m_view = new BoardView;
    m_view->onBoardDateSelected(0, QStringLiteral("20260309"));
    QStringList names;
    QList<int> groups;
    for (BoardScene *page : qAsConst(m_view->scenes)) {
        names << page->fileNameNoSuffix();
        int count = 0;
        for (QGraphicsItem *item : page->items()) {
            if (item->type() == 65543)
                ++count;
        }
        groups << count;
    }
    QCOMPARE(names, expected);
    QCOMPARE(groups, strokes);
    QCOMPARE(m_view->boardScene(), m_view->scenes.last());
}

// The pages a load replaces go, the page left with what was drawn on it saved first; a view
// closed at once after a load takes them with it.
void TestBoardFiles::replacedPagesGo()
{
    const QDate day(2026, 3, 9);
    const QDir dir = BaseScene::getContentDirByDate(day);
    QStringList names;
    for (int id = 1; id <= 3; ++id) {
        SceneState state;
        state.id = id;
        state.createTime = QDateTime(day, QTime(9, id));
        state.updateTime = state.createTime;
        state.rect = QRectF(0, 0, 5760, 3240);
        PathItemGroupState group;
        group.type = 65543;
        group.segments.append(CurveSegment{QPointF(10, 10), QPointF(50, 50), QPointF(30, 10)});
        state.pathItemGroups.append(group);
        names << QStringLiteral("2603090") + QString::number(id);
        QVERIFY(writeSceneStateFile(&state, dir.filePath(names.last() + ".xml")));
    }
    QVERIFY(writeFile(dir.filePath("20260309.pagelist"), PageListFile::toXml(names)));

    m_view = new BoardView;
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view, kWorkTimeoutMs));
    m_view->onBoardDateSelected(0, QStringLiteral("20260309"));
    QCOMPARE(m_view->scenes.size(), 3);
    draw(m_view, 200);
    const QString left = m_view->boardScene()->fileNameNoSuffix();
    QCOMPARE(left, names.last());
    auto pointers = [this] {
        QList<QPointer<BoardScene>> out;
        for (BoardScene *s : qAsConst(m_view->scenes))
            out << s;
        return out;
    };
    auto gone = [](const QList<QPointer<BoardScene>> &pages) {
        return std::all_of(pages.begin(), pages.end(), [](const QPointer<BoardScene> &p) { return p.isNull(); });
    };

    const QList<QPointer<BoardScene>> first = pointers();
    m_view->onBoardDateSelected(0, QStringLiteral("20260309"));
    QCOMPARE(m_view->scenes.size(), 3);
    for (const QPointer<BoardScene> &p : first)
        QVERIFY(!m_view->scenes.contains(p.data()));
    QVERIFY(waitUntil([&] { return gone(first); }, kWorkTimeoutMs));
    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    SceneState saved;
    QVERIFY(readSceneStateFile(dir.filePath(left + ".xml"), &saved));
    QCOMPARE(saved.pathItemGroups.size(), 2);

    const QList<QPointer<BoardScene>> second = pointers();
    m_view->onBoardDateSelected(0, QStringLiteral("20260309"));
    QVERIFY(m_view->contentWriter()->waitForIdle(5000));
    delete m_view;
    m_view = nullptr;
    QVERIFY(gone(second));
}

// A page whose save waits for the cloud transfer lock still owns its name when the teacher
// deletes it meanwhile: a new page takes another, and neither writes over the other's files.
void TestBoardFiles::savingPageKeepsItsIdWhenDeleted()
{
    m_view = new BoardView;
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view, kWorkTimeoutMs));
    BoardScene *first = m_view->boardScene();
    m_view->onNewBoard();
    BoardScene *drawn = m_view->boardScene();
    draw(m_view, 200);
    QVERIFY(!QTest::currentTestFailed());
    const QString name = drawn->fileNameNoSuffix();

    cloudTransferMutex.lock();
    m_view->onSceneSelected(first); // leaving it starts its save, which waits
    answerNextBoxOk();
    m_view->onSceneRemoved(drawn);
    QCOMPARE(m_view->scenes, QList<BoardScene *>{first});
    m_view->onNewBoard();
    BoardScene *fresh = m_view->boardScene();
    const QString freshName = fresh->fileNameNoSuffix();
    QVERIFY2(freshName != name, qPrintable(name));
    fresh->setModified(true);
    m_view->saveCurrentBoardScene(false);
    cloudTransferMutex.unlock();

    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    QVERIFY(waitUntil([this] { return indexEntries().size() == 2; }, kWorkTimeoutMs));
    SceneState state;
    QVERIFY(readSceneStateFile(dayDir() + "/" + name + ".xml", &state));
    QCOMPARE(state.pathItemGroups.size(), 1);
    SceneState empty;
    QVERIFY(readSceneStateFile(dayDir() + "/" + freshName + ".xml", &empty));
    QCOMPARE(empty.pathItemGroups.size(), 0);
}

// A stored page may carry the largest id there is: the next new page still gets an id of its
// own and a page name, and both pages come back.
void TestBoardFiles::largestIdLeavesRoomForNewPages()
{
    const QDate today = QDate::currentDate();
    const QDir dir = BaseScene::getContentDirByDate(today);
    const QString name = today.toString(QStringLiteral("yyMMdd")) + QStringLiteral("2147483647");
    SceneState state;
    state.id = 2147483647;
    state.createTime = QDateTime(today, QTime(8, 0));
    state.rect = QRectF(0, 0, 5760, 3240);
    QVERIFY(writeSceneStateFile(&state, dir.filePath(name + ".xml")));
    QVERIFY(writeFile(dir.filePath(name + ".jpg"), "\xff\xd8 picture"));
    QVERIFY(writeFile(BaseScene::getBoardContentFilePathByDate(today), PageListFile::toXml({name})));

    auto *view = new BoardView;
    QCOMPARE(view->scenes.size(), 2);
    QCOMPARE(view->scenes.at(0)->fileNameNoSuffix(), name);
    BoardScene *added = view->scenes.at(1);
    QVERIFY2(added->id() > 0 && added->id() < 2147483647, qPrintable(QString::number(added->id())));
    QVERIFY(PageListFile::isPageName(added->fileNameNoSuffix()));
    view->onNewBoard();
    QVERIFY(view->boardScene()->id() > 0);
    QCOMPARE(QSet<int>({view->scenes.at(0)->id(), view->scenes.at(1)->id(), view->scenes.at(2)->id()}).size(), 3);
    added->saveBoardPage(true);
    const QString addedName = added->fileNameNoSuffix();
    quit(view);
    QVERIFY(waitUntil([this] { return indexEntries().size() == 1; }, kWorkTimeoutMs));
    QVERIFY(QFileInfo::exists(dir.filePath(addedName + ".xml")));

    m_view = new BoardView;
    QCOMPARE(m_view->scenes.at(0)->fileNameNoSuffix(), name);
    QVERIFY(m_view->scenes.size() >= 2);
}

QTEST_MAIN(TestBoardFiles)
#include "test_boardfiles.moc"
