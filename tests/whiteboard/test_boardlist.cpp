// The board list on a board view: the login page, tabs, Local days and thumbnails, and the
// Mine tab's cloud pages against the local web service and object storage: the requests it
// sends, the pages it opens, deletions, and answers that fail, climb out of the folder or
// come late.
#include "AppResources.h"
#include "BoardListCalendar.h"
#include "BoardListForm.h"
#include "BoardListWidget.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "BothLanguages.h"
#include "CloudPageFixture.h"
#include "LoginUser.h"
#include "ModalBoxReader.h"
#include "MyBoardCloud.h"
#include "NetworkAccess.h"
#include "NetworkManager.h"
#include "PictureReader.h"
#include "SaveBoardContentThread.h"
#include "ScanBomb.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "SecBar.h"
#include "Settings.h"
#include "SharpLineItem.h"
#include "TestSupport.h"
#include "ThumbnailView.h"
#include "TouchButton.h"

#include "ui_SecBar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

class TestBoardList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstOpening_data();
    void firstOpening();
    void localDaysAndThumbnails();
    void choosingThumbnails();
    void cloudIds_data();
    void cloudIds();
    void requestBodies();
    void cloudDayOpensWithEveryItem();
    void badAnswersChangeNothing_data();
    void badAnswersChangeNothing();
    void namesThatClimbOutAreRefused();
    void cloudPageBeyondItsLimits_data();
    void cloudPageBeyondItsLimits();
    void newerQueryWins_data();
    void newerQueryWins();
    void shownPageSurvivesTheNextDay();
    void newPageIsCloudAndLocal();
    void uploadedPageShowsAtOnce_data();
    void uploadedPageShowsAtOnce();
    void deletingCloudPages();
    void unusableIdIsNotDeleted_data();
    void unusableIdIsNotDeleted();
    void deletingAPageOfAnOlderAnswer_data();
    void deletingAPageOfAnOlderAnswer();
    void unlistedPageIsNotDeleted();
    void newDayWhileAskingToDelete();
    void listAfterALoad();
    void dragScrollsWithoutChoosing();
    void screenshotWithCalendar_data();
    void screenshotWithCalendar();

private:
    // A page with `lines` lines, stored in the cloud as another device saved it; its picture URL.
    QString putCloudPage(int id, const QDateTime &created, int lines, const QString &device = "P-OTHER");
    void indexPage(const QString &imageUrl, const QDateTime &created, const QString &unionid = "teacher-1");
    QList<QByteArray> bodies(const QString &pathEnd) const;
    void chooseMineDay(const QDate &day);
    // Waits until the Mine tab shows n downloaded pages of day.
    bool waitForDay(const QDate &day, int n);
    void switchTab(bool mine);
    void answerNextBoxOk();
    QStringList filesUnder(const QString &dir) const;
    // A line on page, which is then to be saved.
    static void drawOn(BoardScene *page);
    BoardListWidget *list() const { return m_view->boardList; }

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    BoardView *m_view = nullptr;
};

static const QDateTime kDay1(QDate(2026, 3, 9), QTime(10, 15, 0));
static const QDateTime kDay2(QDate(2026, 3, 11), QTime(9, 0, 0));

void TestBoardList::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    qRegisterMetaType<BoardScene *>();
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    NetworkManager::setRequestTimeoutMs(3000);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app = new TestAppDir;
    QVERIFY2(cloudpage::startServices(m_app->path(), m_store.path(), &m_storage, &m_web),
             qPrintable(m_storage.output() + m_web.output()));
}

void TestBoardList::init()
{
    waitAwayFromMidnight();
    QVERIFY(m_storage.reset());
    QVERIFY(m_web.reset());
    QDir(BaseScene::getRootDir()).removeRecursively();
    QDir(m_store.filePath(QStringLiteral("braskosave"))).removeRecursively();
    LoginUser::setUserLoginWXId(QStringLiteral("teacher-1"));
    m_view = new BoardView;
    m_view->resize(1920, 1080);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestBoardList::cleanup()
{
    delete m_view;
    m_view = nullptr;
    QVERIFY(BoardScene::waitForSaves(10000));
    LoginUser::setUserLoginWXId(QString());
}

void TestBoardList::cleanupTestCase()
{
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

QString TestBoardList::putCloudPage(int id, const QDateTime &created, int lines, const QString &device)
{
    BoardScene page;
    page.setId(id);
    page.setCreateTime(created);
    page.setSceneRect(0, 0, 5760, 3240);
    page.setBackgroundColor(QColor(20, 60, 40));
    for (int i = 0; i < lines; ++i) {
        auto *line = new SharpLineItem();
        line->setPen(QPen(Qt::white, 4));
        line->setPoints({QPointF(200, 200 + 80 * i), QPointF(900, 600 + 80 * i), QPointF(1500, 300 + 80 * i)});
        page.addItem(line);
    }
    SceneState state;
    collectSceneState(&page, &state);
    const QString name = page.fileNameNoSuffix();
    const QString key = QStringLiteral("BraskoSaves/%1/%2/%3/%3").arg(created.toString("yyyyMMdd"), device, name);
    const QString folder = m_store.filePath(QStringLiteral("braskosave/") + key);
    QDir().mkpath(QFileInfo(folder).path());
    writeSceneStateFile(&state, folder + QStringLiteral(".xml"));
    writeFile(folder + QStringLiteral(".jpg"), QByteArray("\xff\xd8\xff\xe0 picture of ") + name.toLatin1());
    return m_storage.baseUrl() + QStringLiteral("/braskosave/") + key + QStringLiteral(".jpg");
}

void TestBoardList::indexPage(const QString &imageUrl, const QDateTime &created, const QString &unionid)
{
    QVERIFY(cloudpage::indexPage(m_web, imageUrl, created, unionid));
}

QList<QByteArray> TestBoardList::bodies(const QString &pathEnd) const
{
    QList<QByteArray> out;
    for (const QJsonValue &v : m_web.requestLog()) {
        const QJsonObject e = v.toObject();
        if (e.value("path").toString().endsWith(pathEnd))
            out << LocalServerProcess::body(e);
    }
    return out;
}

void TestBoardList::switchTab(bool mine)
{
    (mine ? list()->ui->toolButtonMy : list()->ui->toolButtonLocal)->click();
    QVERIFY(waitUntil([this] { return !list()->isSwitchingTab(); }, 3000));
}

void TestBoardList::chooseMineDay(const QDate &day)
{
    m_view->onBoardList();
    if (list()->ui->stackedWidget->currentWidget() == list()->ui->pageLocalBoard)
        switchTab(true);
    list()->onSetCheckDate(day);
}

bool TestBoardList::waitForDay(const QDate &day, int n)
{
    return waitUntil(
        [&] {
            if (list()->myScenes().size() != n || list()->myViews().size() != n)
                return false;
            for (BoardScene *s : list()->myScenes())
                if (s->createTime().date() != day)
                    return false;
            return true;
        },
        10000);
}

void TestBoardList::answerNextBoxOk()
{
    QTimer::singleShot(100, this, [] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("btn_ok"));
        QVERIFY(ok);
        ok->click();
    });
}

QStringList TestBoardList::filesUnder(const QString &dir) const
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

void TestBoardList::firstOpening_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("logged out: the login page") << QString();
    QTest::newRow("logged in: the cloud pages") << QStringLiteral("teacher-1");
}

// The first opening shows Mine, whatever the form was made with: the cloud pages of a user
// who is logged in, the login page to anyone else; the open pages wait on Local.
void TestBoardList::firstOpening()
{
    QFETCH(QString, user);
    const bool loggedIn = !user.isEmpty();
    // In one language, as the program always shows it (the forms' own texts are Chinese).
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/resources/languages/bk_EN.qm")));
    QCoreApplication::installTranslator(&english);
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
    delete m_view;
    LoginUser::setUserLoginWXId(user);
    m_view = new BoardView;
    m_view->resize(1920, 1080);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QSignalSpy login(m_view, &BoardView::boardLogin);
    // Opened as the teacher does: the second bar's board-list button, through the X server.
    m_view->onStartLClicked();
    QToolButton *button = m_view->secBar->ui->toolButtonBoardList;
    QVERIFY(waitUntil([button] { return button->isVisible(); }, 3000));
    const QPoint at = button->mapToGlobal(button->rect().center());
    // No --sync: it waits for a motion that never comes when the pointer is there already.
    QVERIFY(runXdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
    QTest::qWait(50);
    QVERIFY(runXdotool({"click", "1"}));
    QVERIFY(waitUntil([this] { return list() && list()->isVisible(); }, 3000));
    BoardListForm *ui = list()->ui;
    QCOMPARE(ui->stackedWidget->currentWidget(), loggedIn ? ui->pageMyBoard : ui->pageLogin);
    // The highlight stands under Mine, whose button is the one not to press.
    QCOMPARE(ui->labelBtn->pos(), ui->toolButtonMy->pos());
    QVERIFY(!ui->toolButtonMy->isEnabled());
    QVERIFY(ui->toolButtonLocal->isEnabled());
    QCOMPARE(ui->toolButtonCalendar->isVisible(), loggedIn);
    QTest::qWait(300);
    QVERIFY(
        keepScreenshot(list(), loggedIn ? QStringLiteral("boardlist_first_mine") : QStringLiteral("boardlist_login")));
    if (loggedIn) {
        // The page on screen is shown and selected.
        QVERIFY(list()->selectedView());
        QCOMPARE(list()->selectedView()->boardScene(), m_view->boardScene());
        QVERIFY(waitUntil([this] { return list()->selectedView()->isVisible(); }, 3000));
        return;
    }
    // Without a login the calendar button opens nothing and nothing is asked.
    list()->onClickedCalendarBtn();
    QVERIFY(!list()->myCalendar()->isVisible());
    ui->toolButtonLogin->click();
    QCOMPARE(login.count(), 1);
    QVERIFY(!m_view->secBar->isVisible());
    QVERIFY(bodies("/blackboard/getCalendarSign").isEmpty());
    QVERIFY(bodies("/blackboard/getQTBlackboardList").isEmpty());

    // The open pages are on Local, the page on screen chosen.
    m_view->onBoardList();
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->pageLogin);
    switchTab(false);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->pageLocalBoard);
    QVERIFY(ui->toolButtonCalendar->isVisible());
    QVERIFY(list()->selectedView());
    QCOMPARE(list()->selectedView()->boardScene(), m_view->boardScene());
    QVERIFY(waitUntil([this] { return list()->selectedView()->isVisible(); }, 3000));
    QVERIFY(keepScreenshot(list(), QStringLiteral("boardlist_local_logged_out")));
}

void TestBoardList::localDaysAndThumbnails()
{
    BoardScene *first = m_view->boardScene();
    m_view->onNewBoard();
    BoardScene *second = m_view->boardScene();
    m_view->onNewBoard();
    BoardScene *third = m_view->boardScene();
    m_view->onBoardList();
    switchTab(false);
    QCOMPARE(list()->ui->stackedWidget->currentWidget(), list()->ui->pageLocalBoard);
    QVERIFY(list()->ui->toolButtonCalendar->isVisible());
    // Newest first, the current page selected.
    auto *layout = list()->ui->scrollAreaLocalBoard->layout();
    QCOMPARE(list()->localViews().size(), 3);
    QCOMPARE(qobject_cast<ThumbnailView *>(layout->itemAt(0)->widget())->boardScene(), third);
    QCOMPARE(qobject_cast<ThumbnailView *>(layout->itemAt(2)->widget())->boardScene(), first);
    QCOMPARE(list()->selectedView()->boardScene(), third);
    Q_UNUSED(second);

    // Another day: the view loads it (nothing there keeps the pages open); no request goes out.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    QSignalSpy dayChosen(list(), &BoardListWidget::updateLocalBoardList);
    const int requests = m_web.requestLog().size();
    list()->onSetCheckDate(yesterday);
    QCOMPARE(dayChosen.count(), 1);
    QCOMPARE(dayChosen.first().at(0).toInt(), 0);
    QCOMPARE(dayChosen.first().at(1).toString(), yesterday.toString("yyyyMMdd"));
    QCOMPARE(m_web.requestLog().size(), requests);
    QCOMPARE(list()->ui->toolButtonCalendar->text(), " " + yesterday.toString("yyyy-MM-dd"));
    // Pages of another day get no thumbnail.
    m_view->onBoardList();
    QCOMPARE(list()->localViews().size(), 0);
    list()->onSetCheckDate(QDate::currentDate());
    m_view->onBoardList();
    QCOMPARE(list()->localViews().size(), 3);

    // The calendar marks the days with a page list.
    list()->onClickedCalendarBtn();
    QVERIFY(list()->localCalendar()->isVisible());
    QVERIFY(!list()->localCalendar()->isCloudMode());
    QCOMPARE(list()->localCalendar()->boardDateList(), QList<QString>{QDate::currentDate().toString("yyyy-MM-dd")});
    switchTab(true);
    QVERIFY(!list()->localCalendar()->isVisible());
}

void TestBoardList::choosingThumbnails()
{
    BoardScene *first = m_view->boardScene();
    m_view->onNewBoard();
    BoardScene *second = m_view->boardScene();
    m_view->onBoardList();
    switchTab(false);
    // Opened again on the Local tab: the current page is selected there.
    m_view->onBoardList();
    QSignalSpy selected(list(), &BoardListWidget::sceneSelected);
    ThumbnailView *secondView = nullptr, *firstView = nullptr;
    for (ThumbnailView *v : list()->localViews())
        (v->boardScene() == second ? secondView : firstView) = v;
    QVERIFY(secondView && firstView && secondView->isSelected());
    QTest::mouseClick(secondView, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    QCOMPARE(selected.count(), 0);
    QTest::mouseClick(firstView, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(m_view->boardScene(), first);
    QVERIFY(firstView->isSelected() && !secondView->isSelected());

    // The close button of a Local page asks the view, which keeps its last page.
    answerNextBoxOk();
    firstView->closeButton()->click();
    QCOMPARE(m_view->scenes, QList<BoardScene *>{second});
    QCOMPARE(list()->localViews().size(), 1);
    QCOMPARE(m_view->boardScene(), second);
}

void TestBoardList::cloudIds_data()
{
    QTest::addColumn<QList<int>>("cloud");
    QTest::addColumn<int>("most");
    QTest::newRow("none") << QList<int>{} << 1;
    QTest::newRow("3 and 7") << QList<int>{3, 7} << 8;
    QTest::newRow("up to 9") << QList<int>{9} << 10;
    // A page file may hold the largest id: the next stays at it, and new pages still get an id.
    QTest::newRow("up to the largest id") << QList<int>{5, 2147483647} << 2147483647;
}

void TestBoardList::cloudIds()
{
    QFETCH(QList<int>, cloud);
    QFETCH(int, most);
    // Logged out: the view's first page is no cloud page.
    delete m_view;
    LoginUser::setUserLoginWXId(QString());
    m_view = new BoardView;
    QCOMPARE(list()->getMaxMyCloudID(), 1);
    LoginUser::setUserLoginWXId(QStringLiteral("teacher-1"));
    QList<BoardScene *> pages;
    for (int id : cloud) {
        auto *p = new BoardScene(m_view);
        p->setId(id);
        p->setCloudAndLocal(true);
        list()->addToMyBoardList(p);
    }
    QCOMPARE(list()->getMaxMyCloudID(), most);
    // New page ids stay above the open and the cloud ids.
    QCOMPARE(m_view->generateUniqueSceneId(), qMax(most, 2));
    // A new page takes an id no page has, within the ids there are.
    m_view->onNewBoard();
    const int fresh = m_view->boardScene()->id();
    QVERIFY2(fresh > 0 && !cloud.contains(fresh), qPrintable(QString::number(fresh)));
    for (BoardScene *s : m_view->scenes)
        QVERIFY(s == m_view->boardScene() || s->id() != fresh);
}

void TestBoardList::requestBodies()
{
    list()->onGetMyBlackBoardByCalendar(QDate(2024, 3, 15));
    QVERIFY(waitUntil([this] { return !bodies("/blackboard/getCalendarSign").isEmpty(); }, 5000));
    QCOMPARE(bodies("/blackboard/getCalendarSign").first(),
             QByteArray("end_time=2024-04-30&start_time=2024-02-15&unionid=teacher-1"));
    chooseMineDay(QDate(2024, 3, 15));
    QVERIFY(waitUntil([this] { return !bodies("/blackboard/getQTBlackboardList").isEmpty(); }, 5000));
    QTest::qWait(200);
    QCOMPARE(bodies("/blackboard/getQTBlackboardList"),
             QList<QByteArray>{"pageNum=1&pageSize=50&search_time=2024-03-15&unionid=teacher-1"});
    // After a login the day is left empty.
    emit m_view->loginBoardSuccessed();
    QCOMPARE(list()->ui->stackedWidget->currentWidget(), list()->ui->pageMyBoard);
    QVERIFY(waitUntil([this] { return bodies("/blackboard/getQTBlackboardList").size() == 2; }, 5000));
    QCOMPARE(bodies("/blackboard/getQTBlackboardList").last(),
             QByteArray("pageNum=1&pageSize=50&search_time=&unionid=teacher-1"));
}

void TestBoardList::cloudDayOpensWithEveryItem()
{
    indexPage(putCloudPage(3, kDay1, 2), kDay1);
    indexPage(putCloudPage(5, kDay1.addSecs(60), 3), kDay1.addSecs(60));
    indexPage(putCloudPage(4, kDay2, 1), kDay2);
    // Another user's page is not listed.
    indexPage(putCloudPage(6, kDay1, 1), kDay1, QStringLiteral("teacher-2"));

    // The month marks the days with pages.
    list()->onGetMyBlackBoardByCalendar(kDay1.date());
    QVERIFY(waitUntil([this] { return list()->myCalendar()->boardDateList().size() == 2; }, 5000));
    QCOMPARE(list()->myCalendar()->boardDateList(), (QList<QString>{"2026-03-09", "2026-03-11"}));

    QSignalSpy selected(list(), &BoardListWidget::sceneSelected);
    chooseMineDay(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 2));
    QCOMPARE(list()->myScenes().size(), 2);
    BoardScene *a = list()->myScenes().at(0);
    BoardScene *b = list()->myScenes().at(1);
    QCOMPARE(a->id(), 3);
    QCOMPARE(a->items().size(), 2);
    QCOMPARE(b->items().size(), 3);
    QCOMPARE(a->createTime(), kDay1);
    // The first page of the day is shown.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(m_view->boardScene(), a);
    QVERIFY(list()->selectedView()->isSelected());
    QCOMPARE(list()->selectedView()->boardScene(), a);
    const QString folder = BaseScene::getMyBlackBoardDirByDate(kDay1.date()).path();
    QCOMPARE(filesUnder(folder), (QStringList{"26030903.jpg", "26030903.xml", "26030905.jpg", "26030905.xml"}));
}

void TestBoardList::badAnswersChangeNothing_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("body");
    QTest::newRow("500") << QJsonObject{{"mode", "status"}, {"status", 500}, {"body", "oops"}} << QString();
    QTest::newRow("empty") << QJsonObject{{"mode", "empty"}} << QString();
    QTest::newRow("slow") << QJsonObject{{"mode", "delay"}, {"delayMs", 5000}} << QString();
    QTest::newRow("not JSON") << QJsonObject() << "<html>busy</html>";
    QTest::newRow("service error") << QJsonObject() << R"({"code":3,"msg":"no","data":null})";
}

void TestBoardList::badAnswersChangeNothing()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, body);
    indexPage(putCloudPage(3, kDay1, 2), kDay1);
    indexPage(putCloudPage(4, kDay2, 1), kDay2);
    list()->onGetMyBlackBoardByCalendar(kDay1.date());
    chooseMineDay(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 1));
    QVERIFY(waitUntil([this] { return list()->myCalendar()->boardDateList().size() == 2; }, 5000));
    BoardScene *shown = m_view->boardScene();
    const qint64 id = list()->myBoardInfos().first().id;
    const QList<QString> marks = list()->myCalendar()->boardDateList();

    for (const char *path : {"/brasko/blackboard/getQTBlackboardList", "/brasko/blackboard/getCalendarSign"}) {
        if (!fault.isEmpty()) {
            QJsonObject f = fault;
            f.insert("path", path);
            QVERIFY(m_web.setFault(f));
        } else {
            QVERIFY(m_web.control("reply", {{"path", path}, {"body", body}}));
        }
    }
    const int before = bodies("/blackboard/getQTBlackboardList").size();
    list()->onSetCheckDate(kDay2.date());
    list()->onGetMyBlackBoardByCalendar(kDay2.date());
    QVERIFY(waitUntil([&] { return bodies("/blackboard/getQTBlackboardList").size() > before; }, 5000));
    QTest::qWait(fault.value("mode") == QLatin1String("delay") ? 3500 : 500);
    QCOMPARE(list()->myViews().size(), 1);
    QCOMPARE(list()->myScenes().size(), 1);
    QCOMPARE(list()->myBoardInfos().size(), 1);
    QCOMPARE(list()->myBoardInfos().first().id, id);
    QCOMPARE(list()->myCalendar()->boardDateList(), marks);
    QCOMPARE(m_view->boardScene(), shown);
}

void TestBoardList::namesThatClimbOutAreRefused()
{
    // The pages are kept four folders deep in a folder of this test's own, so that a file
    // written above the day's folder would still land inside it, where the test looks.
    QTemporaryDir outer;
    const QString saveDir = outer.filePath(QStringLiteral("a/b/c/save"));
    QVERIFY(QDir().mkpath(saveDir));
    const QString saveDirBefore = Settings().saveFileDirPath();
    Settings().setSaveFileDirPath(saveDir);
    const auto restore = qScopeGuard([&] { Settings().setSaveFileDirPath(saveDirBefore); });
    // Answers naming files that are no page files of one folder.
    const QString base = m_storage.baseUrl() + "/braskosave/x/";
    QJsonArray records{
        QJsonObject{{"id", 1}, {"img_path", base + "../../../../evil1.jpg"}, {"time", "20260309101500"}},
        QJsonObject{{"id", 2}, {"img_path", base + "a/../../26030902.jpg"}, {"time", "20260309101500"}},
        QJsonObject{{"id", 3}, {"img_path", "file:///etc/26030903.jpg"}, {"time", "20260309101500"}},
        QJsonObject{{"id", 4}, {"img_path", base + "26030904.jpg"}, {"time", "../../2026"}},
        QJsonObject{{"id", 5}, {"img_path", 5}, {"time", 20260309}},
    };
    QJsonObject answer{{"code", 0}, {"msg", "ok"}, {"data", QJsonObject{{"totalCount", 5}, {"data", records}}}};
    QVERIFY(m_web.control("reply", {{"path", "/brasko/blackboard/getQTBlackboardList"}, {"json", answer}}));
    const QStringList before = filesUnder(m_app->path());
    const QStringList outerBefore = filesUnder(outer.path());
    chooseMineDay(kDay1.date());
    QVERIFY(waitUntil([this] { return list()->myBoardInfos().size() == 5; }, 5000));
    QTest::qWait(1500);
    QCOMPARE(list()->myViews().size(), 0);
    QCOMPARE(list()->myScenes().size(), 0);
    for (const QString &f : filesUnder(m_app->path()))
        QVERIFY2(before.contains(f) || f.startsWith("logs/"), qPrintable(f));
    // Nothing was written anywhere around the pages' folders either.
    QCOMPARE(filesUnder(outer.path()), outerBefore);
}

void TestBoardList::cloudPageBeyondItsLimits_data()
{
    QTest::addColumn<QVector<QByteArray>>("pictures"); // the page's picture files, ahead of its three strokes
    QTest::addColumn<int>("strokes");
    // What stays of what the page cannot show: its whole file as it came, or (false) the records
    // it refused, written back when it is saved.
    QTest::addColumn<bool>("fileKept");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("ten photos (414 MiB decoded each), then three strokes")
        << QVector<QByteArray>(10, pngHeaderOnly(12032, 9024)) << 0 << true
        << "page file %1: beyond the page's limits (4096 MB held): items from item 10 on skipped";
    QTest::newRow("a picture of 20000 x 20000, then three strokes")
        << QVector<QByteArray>{pngHeaderOnly(20000, 20000)} << 3 << false
        << "page file %1: item 1 (type 65538) skipped: picture 26030903_picture_1.png: 20000 x 20000 takes 1525.9 "
           "MB decoded, more than 512.0 MB";
    // 10,000 scans of 4000 x 4000 in 400 kB: seconds of a decoder's time.
    QTest::newRow("a JPEG of its smallest scan repeated 10,000 times, then three strokes")
        << QVector<QByteArray>{scanbomb::withScans(scanbomb::progressiveJpeg(QSize(4000, 4000)), 10000)} << 3 << false
        << "page file %1: item 1 (type 65538) skipped: picture 26030903_picture_1.jpg: more than " +
               QString::number(PictureReader::maxScans) + " scans to decode";
}

// A cloud page whose pictures (PNG headers of a few hundred bytes, or a JPEG of endless scans)
// hold more than a page may, or a picture larger than a page takes or too slow to decode: it
// opens with what fits, the event loop never stopping for a second, no picture beyond the bound
// is decoded, the log says what was left out, the teacher is told the page is shown in part,
// and what it could not show stays in its file.
void TestBoardList::cloudPageBeyondItsLimits()
{
    QFETCH(QVector<QByteArray>, pictures);
    QFETCH(int, strokes);
    QFETCH(bool, fileKept);
    QFETCH(QString, logLine);
    const QString key = QStringLiteral("BraskoSaves/20260309/P-OTHER/26030903/26030903");
    QByteArray items;
    QList<QByteArray> names;
    for (int n = 1; n <= pictures.size(); ++n) {
        const QByteArray name =
            "26030903_picture_" + QByteArray::number(n) + (pictures[n - 1].startsWith("\xff\xd8") ? ".jpg" : ".png");
        names << name;
        QVERIFY(
            writeFile(m_store.filePath("braskosave/" + key.left(key.lastIndexOf('/') + 1) + name), pictures[n - 1]));
        items += "  <Item itemtype=\"65538\" filepath=\"" + name +
                 "\" rectL=\"0\" rectR=\"640\" rectT=\"0\" rectB=\"480\" pointX=\"100\" pointY=\"100\"/>\n";
    }
    items += QByteArray("  <Item itemtype=\"65543\" pencolor=\"#ffffff\" penwidth=\"3\" penstyle=\"1\" "
                        "points=\"1 1,20 20,40 1,\"/>\n")
                 .repeated(3);
    const QByteArray page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"3\" "
                            "createtime=\"20260309101500\" updatetime=\"20260309101500\" rectL=\"0\" "
                            "rectR=\"5760\" rectT=\"0\" rectB=\"3240\" bgcolor=\"#143c28\" bgstyle=\"0\">\n" +
                            items + "</SceneState>\n";
    QVERIFY(writeFile(m_store.filePath("braskosave/" + key + ".xml"), page));
    QVERIFY(writeFile(m_store.filePath("braskosave/" + key + ".jpg"), "\xff\xd8\xff\xe0 picture"));
    indexPage(m_storage.baseUrl() + "/braskosave/" + key + ".jpg", kDay1);
    const int logStart = appLog(m_app->path()).size();
    ModalBoxReader reader;
    chooseMineDay(kDay1.date());
    // The event loop's longest pause while the day comes down and its page is read and put up.
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
    sinceTick.start();
    tick.start();
    QVERIFY(waitForDay(kDay1.date(), 1));
    tick.stop();
    longestPause = std::max(longestPause, sinceTick.elapsed());
    qInfo("the event loop's longest pause: %lld ms", longestPause);
    QVERIFY2(longestPause < 1000, qPrintable(QString::number(longestPause)));
    BoardScene *shown = list()->myScenes().first();
    int kept = 0;
    for (QGraphicsItem *item : shown->items())
        kept += item->type() == 65543 ? 1 : 0;
    QCOMPARE(kept, strokes);
    QVERIFY(shown->readInPart());
    QVERIFY(reader.wait(kWorkTimeoutMs));
    QVERIFY2(reader.texts().value(2).contains(QStringLiteral("26030903")), qPrintable(reader.texts().join('|')));
    // The pictures came down beside the page.
    const QString local = list()->myBoardInfos().first().localXmlPath;
    QVERIFY(QFileInfo(QFileInfo(local).dir().filePath(QString::fromLatin1(names.first()))).isFile());
    const QString line = logLine.arg(local);
    QVERIFY2(appLog(m_app->path()).mid(logStart).contains(line.toUtf8()), qPrintable(line));

    // Saved, what the page could not show stays: a page read in part keeps its file as it came;
    // a page that refused a picture writes the picture's record back as it was found.
    QCOMPARE(shown->fileKept(), fileKept);
    shown->saveBoardPage(true);
    QVERIFY(BoardScene::waitForSaves(10000));
    if (fileKept) {
        QCOMPARE(readFile(local), page);
    } else {
        const QByteArray saved =
            readFile(BaseScene::getContentDirByDate(kDay1.date()).filePath(shown->fileNameNoSuffix() + ".xml"));
        QCOMPARE(saved.count(names.first()), 1);
        QVERIFY(saved.contains("rectR=\"640\" rectT=\"0\" rectB=\"480\" pointX=\"100\" pointY=\"100\""));
        QCOMPARE(saved.count("itemtype=\"65543\""), 3);
    }
}

void TestBoardList::newerQueryWins_data()
{
    QTest::addColumn<bool>("slowAnswer");
    QTest::newRow("answer overtaken") << true;
    QTest::newRow("download overtaken") << false;
}

void TestBoardList::newerQueryWins()
{
    QFETCH(bool, slowAnswer);
    indexPage(putCloudPage(3, kDay1, 2), kDay1);
    indexPage(putCloudPage(4, kDay2, 1), kDay2);
    if (slowAnswer)
        QVERIFY(m_web.setFault(
            {{"mode", "delay"}, {"path", "/brasko/blackboard/getQTBlackboardList"}, {"delayMs", 1500}, {"count", 1}}));
    else
        QVERIFY(m_storage.setFault(
            {{"mode", "delay"}, {"path", "/braskosave/BraskoSaves/20260309"}, {"delayMs", 1500}, {"count", 1}}));
    chooseMineDay(kDay1.date());
    QTest::qWait(300);
    list()->onSetCheckDate(kDay2.date());
    QVERIFY(waitForDay(kDay2.date(), 1));
    // Long after the older query has ended, the newer day still shows.
    QTest::qWait(2500);
    QCOMPARE(list()->myScenes().size(), 1);
    QCOMPARE(list()->myScenes().first()->createTime(), kDay2);
    QCOMPARE(list()->myViews().size(), 1);
    QCOMPARE(m_view->boardScene(), list()->myScenes().first());
}

void TestBoardList::shownPageSurvivesTheNextDay()
{
    indexPage(putCloudPage(3, kDay1, 2), kDay1);
    indexPage(putCloudPage(4, kDay2, 1), kDay2);
    chooseMineDay(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 1));
    QPointer<BoardScene> shown = list()->myScenes().first();
    QCOMPARE(m_view->boardScene(), shown.data());

    // A day without pages empties the tab; its pages still count for new ids.
    list()->onSetCheckDate(QDate(2026, 3, 10));
    QVERIFY(waitUntil([this] { return list()->myViews().isEmpty(); }, 5000));
    QCOMPARE(list()->myScenes().size(), 1);
    QCOMPARE(list()->getMaxMyCloudID(), 4);

    // The next day's pages replace the list; the page on screen lives on and is drawn on.
    list()->onSetCheckDate(kDay2.date());
    QVERIFY(waitForDay(kDay2.date(), 1));
    QVERIFY(shown);
    QVERIFY(list()->myScenes().first() != shown.data());
    // The next page of the day was shown; going back to the old one through the view is gone.
    QVERIFY(m_view->boardScene() != shown.data() || !list()->myScenes().contains(shown.data()));
    // Once no longer shown, it goes when the list opens next.
    m_view->onNewBoard();
    m_view->onBoardList();
    QVERIFY(!shown);
}

void TestBoardList::newPageIsCloudAndLocal()
{
    BoardScene *local = m_view->boardScene();
    QVERIFY(local->isCloudAndLocal());
    QCOMPARE(list()->myScenes(), QList<BoardScene *>{local});
    m_view->onNewBoard();
    BoardScene *second = m_view->boardScene();
    QVERIFY(second->isCloudAndLocal());
    m_view->onBoardList();
    // The newest page shows first on the Mine tab.
    auto *layout = list()->ui->scrollAreaMyBoard->layout();
    QCOMPARE(qobject_cast<ThumbnailView *>(layout->itemAt(0)->widget())->boardScene(), second);

    // A Mine day that is not today: a new page gets no Mine thumbnail but is counted.
    QVERIFY(m_web.control("reply", {{"path", "/brasko/blackboard/getQTBlackboardList"},
                                    {"json", QJsonObject{{"code", 1}, {"msg", "busy"}}}}));
    list()->onSetCheckDate(kDay1.date());
    const int views = list()->myViews().size();
    m_view->onNewBoard();
    BoardScene *third = m_view->boardScene();
    QCOMPARE(list()->myViews().size(), views);
    QCOMPARE(list()->getMaxMyCloudID(), third->id() + 1);

    // The next download lets the local pages go from the cloud list, alive and unmarked.
    QVERIFY(m_web.reset());
    indexPage(putCloudPage(7, kDay1, 1), kDay1);
    list()->onSetCheckDate(kDay1.date());
    QVERIFY(
        waitUntil([this] { return list()->myScenes().size() == 1 && list()->myScenes().first()->id() == 7; }, 10000));
    for (BoardScene *s : {local, second, third}) {
        QVERIFY(m_view->scenes.contains(s));
        QVERIFY(!s->isCloudAndLocal());
    }
}

void TestBoardList::drawOn(BoardScene *page)
{
    auto *line = new SharpLineItem();
    line->setPen(QPen(Qt::white, 4));
    line->setPoints({QPointF(200, 200), QPointF(900, 600), QPointF(1500, 300)});
    page->addItem(line);
    page->setModified(true);
}

void TestBoardList::uploadedPageShowsAtOnce_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("a page made before the login") << "login";
    QTest::newRow("a day's download under way, asked before the upload") << "download";
    QTest::newRow("the page's copy from an earlier download") << "copy";
}

// A page uploaded by a save (new page after drawing) shows on Mine as soon as the service took
// its index entry, as the page itself: it was open before the login, a download of an answer
// that did not know it yet ends after it, or Mine held an older copy of it.
void TestBoardList::uploadedPageShowsAtOnce()
{
    QFETCH(QString, before);
    const QDateTime today(QDate::currentDate(), QTime(7, 0));
    QString otherDay;
    if (before != QLatin1String("copy")) {
        // Started before the login, as every run of the program is.
        delete m_view;
        LoginUser::setUserLoginWXId(QString());
        m_view = new BoardView;
        m_view->resize(1920, 1080);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        if (before == QLatin1String("download")) {
            // Today's page of another device, slow to come: the login's day query lists it.
            const QString image = putCloudPage(3, today, 1);
            indexPage(image, today);
            otherDay = image.mid(image.indexOf("/braskosave/"));
            QVERIFY(m_storage.setFault(
                {{"mode", "delay"}, {"path", otherDay.left(otherDay.lastIndexOf('/'))}, {"delayMs", 4000}, {"count", 1}}));
        }
        LoginUser::setUserLoginWXId(QStringLiteral("teacher-1"));
        emit m_view->loginBoardSuccessed();
        QVERIFY(waitUntil([this] { return bodies("/blackboard/getQTBlackboardList").size() == 1; }, 5000));
        if (before == QLatin1String("download"))
            QVERIFY(waitUntil([this] { return list()->cloud()->download(); }, 5000));
    }
    BoardScene *page = m_view->boardScene();
    QVERIFY(page);
    QPointer<BoardScene> copy;
    if (before == QLatin1String("copy")) {
        // Uploaded once, and Mine opens today with its copy.
        drawOn(page);
        m_view->onNewBoard();
        QVERIFY(waitUntil([this] { return bodies("/blackboard/addsingleblackboard").size() == 1; }, 10000));
        chooseMineDay(today.date());
        QVERIFY(waitUntil(
            [&] {
                for (BoardScene *s : list()->myScenes())
                    if (s != page && s->id() == page->id())
                        copy = s;
                return copy && !list()->myScenes().contains(page);
            },
            10000));
        // Back on the page itself, as its Local thumbnail brings it.
        m_view->onSceneSelected(page);
    }
    const int entries = bodies("/blackboard/addsingleblackboard").size();
    drawOn(page);
    m_view->onNewBoard();
    QVERIFY(waitUntil([&] { return bodies("/blackboard/addsingleblackboard").size() == entries + 1; }, 10000));
    QVERIFY(waitUntil([&] { return list()->myScenes().contains(page); }, 5000));
    QVERIFY(page->isCloudAndLocal());
    if (before == QLatin1String("download")) {
        // Taken while the older query's download still ran; once it ended, the page stays.
        QVERIFY(list()->cloud()->download());
        QVERIFY(waitUntil([&] { return list()->myScenes().size() == 3; }, 15000));
        QVERIFY(list()->myScenes().contains(page));
    }
    // Opened, Mine shows it.
    m_view->onBoardList();
    QCOMPARE(list()->ui->stackedWidget->currentWidget(), list()->ui->pageMyBoard);
    bool shown = false;
    for (ThumbnailView *v : list()->myViews())
        shown = shown || v->boardScene() == page;
    QVERIFY(shown);
    if (before == QLatin1String("copy")) {
        // In its copy's place, once: deleting it deletes the page the service listed.
        QVERIFY(!copy || !list()->myScenes().contains(copy));
        QCOMPARE(list()->myScenes().count(page), 1);
        const qint64 id = list()->myBoardInfos().first().id;
        ThumbnailView *thumb = nullptr;
        for (ThumbnailView *v : list()->myViews())
            thumb = v->boardScene() == page ? v : thumb;
        answerNextBoxOk();
        thumb->closeButton()->click();
        QVERIFY(waitUntil([this] { return bodies("/blackboard/delQtBlackboard").size() == 1; }, 5000));
        QCOMPARE(bodies("/blackboard/delQtBlackboard").first(), "id=" + QByteArray::number(id) + "&unionid=teacher-1");
    }
}

void TestBoardList::deletingCloudPages()
{
    indexPage(putCloudPage(3, kDay1, 2), kDay1);
    indexPage(putCloudPage(5, kDay1.addSecs(60), 1), kDay1.addSecs(60));
    chooseMineDay(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 2));
    BoardScene *first = list()->myScenes().at(0);
    BoardScene *second = list()->myScenes().at(1);
    const qint64 firstId = list()->myBoardInfos().at(0).id;

    QPointer<BoardScene> firstPage = first;
    QPointer<BoardScene> secondPage = second;

    // Deleting the first shows its neighbour and tells the service.
    QSignalSpy selected(list(), &BoardListWidget::sceneSelected);
    answerNextBoxOk();
    list()->myViews().at(0)->closeButton()->click();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().value<BoardScene *>(), second);
    QCOMPARE(m_view->boardScene(), second);
    QCOMPARE(list()->myScenes(), QList<BoardScene *>{second});
    QCOMPARE(list()->myViews().size(), 1);
    QVERIFY(list()->selectedView()->isSelected());
    QVERIFY(waitUntil([this] { return bodies("/blackboard/delQtBlackboard").size() == 1; }, 5000));
    QCOMPARE(bodies("/blackboard/delQtBlackboard").first(), "id=" + QByteArray::number(firstId) + "&unionid=teacher-1");
    // The deleted page, no longer shown, goes.
    QVERIFY(firstPage.isNull());

    // Deleting the only page selects nothing and still asks the service.
    selected.clear();
    answerNextBoxOk();
    list()->myViews().at(0)->closeButton()->click();
    QCOMPARE(selected.count(), 0);
    QVERIFY(list()->myViews().isEmpty());
    QVERIFY(waitUntil([this] { return bodies("/blackboard/delQtBlackboard").size() == 2; }, 5000));
    // The view still shows it: it stays until the view has left it.
    QVERIFY(!secondPage.isNull());
    QCOMPARE(m_view->boardScene(), second);
    // Both are gone from the service's list.
    list()->onSetCheckDate(kDay1.date());
    QTest::qWait(1000);
    QVERIFY(list()->myBoardInfos().isEmpty());
    m_view->onSceneSelected(m_view->scenes.first());
    m_view->onBoardList();
    QVERIFY(secondPage.isNull());
}

// An id the answer cannot give exactly is no id: the page is not deleted (a guessed id would
// delete another page), and nothing pretends it was.
void TestBoardList::unusableIdIsNotDeleted_data()
{
    QTest::addColumn<double>("id");
    QTest::newRow("1e17") << 1e17;
    QTest::newRow("2^53, perhaps a neighbour") << 9007199254740992.0;
    QTest::newRow("negative") << -4.0;
}

void TestBoardList::unusableIdIsNotDeleted()
{
    QFETCH(double, id);
    const QString image = putCloudPage(3, kDay1, 2);
    const QJsonObject record{{"id", id}, {"img_path", image}, {"time", kDay1.toString("yyyyMMddhhmmss")}};
    const QJsonObject data{{"totalCount", 1}, {"data", QJsonArray{record}}};
    QVERIFY(m_web.control("reply", {{"path", "/brasko/blackboard/getQTBlackboardList"},
                                    {"json", QJsonObject{{"code", 0}, {"msg", "ok"}, {"data", data}}}}));
    chooseMineDay(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 1));
    const int logStart = appLog(m_app->path()).size();
    // Were the question asked, it would be answered yes.
    QTimer::singleShot(300, this, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            if (auto *ok = box->findChild<QPushButton *>(QStringLiteral("btn_ok")))
                ok->click();
        }
    });
    list()->myViews().at(0)->closeButton()->click();
    QTest::qWait(600);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(bodies("/blackboard/delQtBlackboard").size(), 0);
    QCOMPARE(list()->myViews().size(), 1);
    QCOMPARE(list()->myScenes().size(), 1);
    QVERIFY(
        appLog(m_app->path()).mid(logStart).contains("delete cloud page refused: the service gave it no usable id"));
}

// A page still shown after a newer day answer replaced the records is deleted by its own id,
// and the download of that answer, still under way, does not bring it back.
void TestBoardList::deletingAPageOfAnOlderAnswer_data()
{
    QTest::addColumn<bool>("sameDay");
    QTest::newRow("another day asked") << false;
    QTest::newRow("the same day asked again") << true;
}

void TestBoardList::deletingAPageOfAnOlderAnswer()
{
    QFETCH(bool, sameDay);
    indexPage(putCloudPage(3, kDay1, 2), kDay1);
    indexPage(putCloudPage(5, kDay1.addSecs(60), 1), kDay1.addSecs(60));
    indexPage(putCloudPage(4, kDay2, 1), kDay2);
    chooseMineDay(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 2));
    QCOMPARE(list()->myScenes().first()->id(), 3);
    const qint64 firstId = list()->myBoardInfos().first().id;

    // The next answer comes at once; the download of its pages is held.
    const QDate next = sameDay ? kDay1.date() : kDay2.date();
    QVERIFY(m_storage.setFault({{"mode", "delay"},
                                {"path", "/braskosave/BraskoSaves/" + next.toString("yyyyMMdd")},
                                {"delayMs", 1500},
                                {"count", 1}}));
    list()->onSetCheckDate(next);
    QVERIFY(
        waitUntil([this] { return !list()->myBoardInfos().isEmpty() && !list()->myBoardInfos().first().scene; }, 5000));
    QCOMPARE(list()->myBoardInfos().size(), sameDay ? 2 : 1);
    QCOMPARE(list()->myViews().size(), 2);

    answerNextBoxOk();
    list()->myViews().first()->closeButton()->click();
    QVERIFY(waitUntil([this] { return bodies("/blackboard/delQtBlackboard").size() == 1; }, 5000));
    QCOMPARE(bodies("/blackboard/delQtBlackboard").first(), "id=" + QByteArray::number(firstId) + "&unionid=teacher-1");
    // The held download ends without the deleted page.
    QVERIFY(waitForDay(next, 1));
    QTest::qWait(300);
    QCOMPARE(list()->myScenes().size(), 1);
    QCOMPARE(list()->myScenes().first()->id(), sameDay ? 5 : 4);
    // Asked again, the service no longer lists it.
    list()->onSetCheckDate(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 1));
    QCOMPARE(list()->myScenes().first()->id(), 5);
}

// A page the cloud has not listed yet (a new page shows on Mine at once) has no id to delete it
// by: the user is told so and nothing is sent.
void TestBoardList::unlistedPageIsNotDeleted()
{
    m_view->onBoardList();
    BoardScene *page = m_view->boardScene();
    QCOMPARE(list()->myScenes(), QList<BoardScene *>{page});
    QCOMPARE(list()->myViews().size(), 1);
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("删除板书"), QString::fromUtf8("删除板书失败"),
          QString::fromUtf8("云端尚未给出这个板书的编号,无法在这里删除。"), QString::fromUtf8("知道了")}},
        {"en",
         {"Delete Board", "Remove board failed",
          "The cloud has not given this page's number, so it cannot be deleted here.", "Got it"}}};
    QVERIFY(BothLanguages::run([&](const QString &language) {
        ModalBoxReader reader(QStringLiteral("boardlist_delete_refused_%1").arg(language));
        list()->myViews().first()->closeButton()->click();
        QVERIFY(reader.wait(kWorkTimeoutMs));
        QCOMPARE(reader.texts(), expected.value(language));
    }));
    QTest::qWait(300);
    QCOMPARE(bodies("/blackboard/delQtBlackboard").size(), 0);
    QCOMPARE(list()->myScenes(), QList<BoardScene *>{page});
    QCOMPARE(list()->myViews().size(), 1);
    QCOMPARE(m_view->boardScene(), page);
}

void TestBoardList::newDayWhileAskingToDelete()
{
    indexPage(putCloudPage(3, kDay1, 2), kDay1);
    indexPage(putCloudPage(4, kDay2, 1), kDay2);
    chooseMineDay(kDay1.date());
    QVERIFY(waitForDay(kDay1.date(), 1));
    // The next day arrives while the question is open; it waits for the answer.
    bool answered = false;
    QTimer::singleShot(100, this, [this, &answered] {
        list()->onSetCheckDate(kDay2.date());
        QVERIFY(waitUntil([this] { return bodies("/blackboard/getQTBlackboardList").size() == 2; }, 5000));
        QTest::qWait(800);
        QCOMPARE(list()->myViews().size(), 1);
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        box->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
        answered = true;
    });
    list()->myViews().first()->closeButton()->click();
    QVERIFY(answered);
    QVERIFY(waitUntil([this] { return bodies("/blackboard/delQtBlackboard").size() == 1; }, 5000));
    QVERIFY(waitForDay(kDay2.date(), 1));
}

void TestBoardList::listAfterALoad()
{
    // Two pages of today in the day list, then the day loaded again as "Open board" does.
    m_view->saveCurrentBoardScene(true);
    m_view->onNewBoard();
    m_view->saveCurrentBoardScene(true);
    QVERIFY(m_view->contentWriter()->waitForIdle(5000));
    QVERIFY(BoardScene::waitForSaves(10000));
    QVERIFY(!list()->isVisible());
    QVERIFY(m_view->loadBoardContent(BaseScene::getBoardContentFilePathByDate(QDate::currentDate())));
    QVERIFY(list()->isVisible());
    switchTab(false);
    QCOMPARE(list()->localViews().size(), 2);
    for (ThumbnailView *v : list()->localViews())
        QVERIFY(m_view->scenes.contains(v->boardScene()));
    // A day whose list cannot be read shows nothing new and keeps the pages.
    list()->close();
    QVERIFY(!m_view->loadBoardContent(BaseScene::getBoardContentFilePathByDate(QDate(2020, 1, 1))));
    QVERIFY(!list()->isVisible());
    QCOMPARE(m_view->scenes.size(), 2);
}

void TestBoardList::dragScrollsWithoutChoosing()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    for (int i = 0; i < 5; ++i)
        m_view->onNewBoard();
    // The list opens above the second bar, as from its button.
    m_view->onStartLClicked();
    m_view->onBoardList();
    switchTab(false);
    m_view->onBoardList();
    QCOMPARE(list()->localViews().size(), 6);
    QTest::qWait(200);
    QScrollBar *bar = list()->ui->scrollArea_2->horizontalScrollBar();
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->maximum() > 300);
    // The second from the left: not the page shown, so a click on it would choose it. The
    // list scrolls it along under the pointer, so it ends where it was pressed.
    ThumbnailView *thumb = list()->localViews().at(4);
    QVERIFY(thumb->isVisible());
    QVERIFY(!thumb->isSelected());
    const QPoint pressedAt = thumb->mapToGlobal(QPoint(0, 0));
    QSignalSpy selected(list(), &BoardListWidget::sceneSelected);
    const QPoint start = thumb->mapToGlobal(QPoint(140, 80));
    QVERIFY(runXdotool({"mousemove", "--sync", "5", "5"}));
    QVERIFY(runXdotool({"mousemove", "--sync", QString::number(start.x()), QString::number(start.y())}));
    QVERIFY(runXdotool({"mousedown", "1"}));
    for (int i = 1; i <= 6; ++i) {
        QVERIFY(runXdotool({"mousemove", "--sync", QString::number(start.x() - 50 * i), QString::number(start.y())}));
    }
    QVERIFY(runXdotool({"mouseup", "1"}));
    QVERIFY(waitUntil([bar] { return bar->value() >= 250; }, 3000));
    QTest::qWait(200);
    QCOMPARE(thumb->mapToGlobal(QPoint(0, 0)).x(), pressedAt.x() - bar->value());
    QCOMPARE(selected.count(), 0);
    QVERIFY(!thumb->isSelected());
    // A click on the thumbnail now in the middle of the list chooses its page.
    const QPoint middle(list()->width() / 2, 190);
    ThumbnailView *target = nullptr;
    for (QWidget *w = list()->childAt(middle); w && !target; w = w->parentWidget())
        target = qobject_cast<ThumbnailView *>(w);
    QVERIFY(target && !target->isSelected());
    const QPoint at = list()->mapToGlobal(middle);
    QVERIFY(runXdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
    QVERIFY(runXdotool({"click", "1"}));
    QVERIFY(waitUntil([&selected] { return selected.count() == 1; }, 3000));
    QCOMPARE(selected.first().first().value<BoardScene *>(), target->boardScene());
    QCOMPARE(m_view->boardScene(), target->boardScene());
}

void TestBoardList::screenshotWithCalendar_data()
{
    QTest::addColumn<QString>("qm");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("mine");
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm" << 25 << QString::fromUtf8("我的");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm" << 31 << "Mine";
}

void TestBoardList::screenshotWithCalendar()
{
    QFETCH(QString, qm);
    QFETCH(int, language);
    QFETCH(QString, mine);
    QTranslator translator;
    QVERIFY(translator.load(qm));
    QCoreApplication::installTranslator(&translator);
    // Day names and dates in the language, as the program's switch sets them.
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::Language(language)));
    Settings().setAppLanguage(language);
    m_view->retranslateUI();
    const QDateTime today(QDate::currentDate(), QTime(8, 0));
    for (int i = 0; i < 4; ++i)
        indexPage(putCloudPage(3 + i, today.addSecs(60 * i), i + 1), today.addSecs(60 * i));
    chooseMineDay(today.date());
    QVERIFY(waitForDay(today.date(), 4));
    QCOMPARE(list()->ui->toolButtonMy->text(), mine);
    m_view->onBoardList();
    list()->onClickedCalendarBtn();
    BoardListCalendar *calendar = list()->myCalendar();
    QVERIFY(waitUntil([calendar] { return !calendar->boardDateList().isEmpty(); }, 5000));
    QVERIFY(calendar->isVisible());
    QVERIFY(ScreenGeometry::primaryScreenAvailableGeometry().contains(calendar->geometry()));
    QVERIFY(ScreenGeometry::primaryScreenAvailableGeometry().contains(list()->geometry()));
    QVERIFY(QTest::qWaitForWindowExposed(calendar));
    QTest::qWait(300);
    const QRect area = list()->geometry().united(calendar->geometry()).adjusted(-10, -10, 10, 10);
    // The board under the two windows, put together as the screen shows them.
    QPixmap shot(area.size());
    shot.fill(Qt::black);
    QPainter painter(&shot);
    painter.drawPixmap(m_view->mapToGlobal(QPoint(0, 0)) - area.topLeft(), m_view->grab());
    painter.drawPixmap(list()->pos() - area.topLeft(), list()->grab());
    painter.drawPixmap(calendar->pos() - area.topLeft(), calendar->grab());
    painter.end();
    const QString dir = QDir(binDir()).filePath("screenshots");
    QDir().mkpath(dir);
    QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("boardlist_mine_%1.png").arg(QTest::currentDataTag()))));
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(locale);
    m_view->retranslateUI();
}

QTEST_MAIN(TestBoardList)
#include "test_boardlist.moc"
