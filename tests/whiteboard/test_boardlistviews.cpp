// The board list's page thumbnail and day calendar: pictures, clicks against drags (also
// through the X server), the close button, the day cells, marks, months, drag and titles.
#include "AppResources.h"
#include "BoardListCalendar.h"
#include "BoardScene.h"
#include "LoginUser.h"
#include "QCustomStyle.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "ThumbnailView.h"
#include "TouchButton.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

class TestBoardListViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void blankPageIsBlack();
    void pageShowsWhatItsViewShows();
    void clicksAndDrags_data();
    void clicksAndDrags();
    void clicksThroughTheXServer_data();
    void clicksThroughTheXServer();
    void closeButtonOnlyWhileSelected();

    void cellLooks_data();
    void cellLooks();
    void paintedCells();
    void monthButtonsClearMarks();
    void cloudMonthsAskWhenLoggedIn();
    void localMarksFromDayLists();
    void nowPicksToday();
    void dragStaysOnScreen();
    void noFocusRectangle();
    void titles_data();
    void titles();

private:
    BoardScene *pageWithStroke();

    TestAppDir *m_app = nullptr;
    QGraphicsView *m_view = nullptr;
};

void TestBoardListViews::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    qApp->setStyleSheet(programStyleSheet());
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    m_view = new QGraphicsView;
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->resize(1920, 1080);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestBoardListViews::cleanupTestCase()
{
    delete m_view;
    delete m_app;
}

void TestBoardListViews::init()
{
    waitAwayFromMidnight();
    LoginUser::setUserLoginWXId(QString());
}

BoardScene *TestBoardListViews::pageWithStroke()
{
    auto *page = new BoardScene(this);
    page->setSceneRect(0, 0, 1920 * 3, 1080 * 3);
    page->setId(7);
    page->setCreateTime(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    // A white block over the left half of the first screen.
    page->addRect(0, 0, 960, 1080, Qt::NoPen, Qt::white);
    page->setActiveView(m_view);
    m_view->setScene(page);
    return page;
}

void TestBoardListViews::blankPageIsBlack()
{
    BoardScene page;
    page.setSceneRect(0, 0, 1920, 1080);
    page.setBackgroundColor(Qt::white);
    page.setActiveView(m_view);
    ThumbnailView thumb;
    thumb.setScene(&page);
    const QImage image = thumb.pixmap().toImage();
    QCOMPARE(image.size(), QSize(256, 144));
    for (const QPoint &p : {QPoint(0, 0), QPoint(128, 72), QPoint(255, 143)})
        QCOMPARE(QColor(image.pixel(p)), QColor(Qt::black));
    QCOMPARE(thumb.boardScene(), &page);
    QCOMPARE(thumb.titleLabel()->text(), page.fileNameNoSuffix());
    // A null page leaves the thumbnail as it was.
    thumb.setScene(nullptr);
    QCOMPARE(thumb.boardScene(), &page);
}

void TestBoardListViews::pageShowsWhatItsViewShows()
{
    BoardScene *page = pageWithStroke();
    ThumbnailView thumb;
    thumb.setScene(page);
    const QImage image = thumb.pixmap().toImage();
    // The view shows the first screen: its left half is white, the right half the background.
    QVERIFY(QColor(image.pixel(40, 72)).lightness() > 200);
    QVERIFY(QColor(image.pixel(215, 72)).lightness() < 60);
    QCOMPARE(thumb.titleLabel()->text(), QStringLiteral("26030907"));
    m_view->setScene(nullptr);
    delete page;
    // The page went: the thumbnail no longer names it.
    QCOMPARE(thumb.boardScene(), static_cast<BoardScene *>(nullptr));
}

void TestBoardListViews::clicksAndDrags_data()
{
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QPoint>("scroll"); // the thumbnail moves so far before each move event
    QTest::addColumn<int>("clicks");
    const QPoint at(100, 80);
    const QPoint still;
    QTest::newRow("press and release") << QList<QPoint>{} << at << still << 1;
    QTest::newRow("release 1 px away") << QList<QPoint>{at + QPoint(1, 0)} << at + QPoint(1, 0) << still << 0;
    QTest::newRow("drag far") << QList<QPoint>{at + QPoint(30, 0), at + QPoint(60, 0)} << at + QPoint(60, 0) << still
                              << 0;
    QTest::newRow("moved and back") << QList<QPoint>{at + QPoint(20, 0), at} << at << still << 1;
    // The list scrolled it along under the pointer: it ends where it was pressed, and is no click.
    QTest::newRow("scrolled along") << QList<QPoint>{at, at} << at << QPoint(-30, 0) << 0;
}

void TestBoardListViews::clicksAndDrags()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, release);
    QFETCH(QPoint, scroll);
    QFETCH(int, clicks);
    QWidget parent;
    parent.resize(400, 300);
    auto *thumb = new ThumbnailView(&parent);
    thumb->move(10, 10);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicked(thumb, &ThumbnailView::viewClicked);
    QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    for (const QPoint &p : moves) {
        thumb->move(thumb->pos() + scroll);
        QMouseEvent move(QEvent::MouseMove, p, thumb->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(thumb, &move);
    }
    QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, release);
    QCOMPARE(clicked.count(), clicks);
    if (clicks)
        QCOMPARE(clicked.first().first().value<ThumbnailView *>(), thumb);
}

void TestBoardListViews::clicksThroughTheXServer_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("clicks");
    QTest::newRow("click") << QStringList{"click 1"} << 1;
    QTest::newRow("drag 40 px") << QStringList{"mousedown 1", "mousemove_relative --sync 20 0",
                                               "mousemove_relative --sync 20 0", "mouseup 1"}
                                << 0;
}

void TestBoardListViews::clicksThroughTheXServer()
{
    QFETCH(QStringList, actions);
    QFETCH(int, clicks);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setGeometry(300, 300, 320, 220);
    auto *thumb = new ThumbnailView(&window);
    thumb->move(20, 15);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(qApp->doubleClickInterval() + 50);
    const QPoint centre = thumb->mapToGlobal(QPoint(100, 80));
    // From elsewhere: a synchronous move to where the pointer already is never ends.
    QVERIFY(runXdotool({"mousemove", "--sync", "5", "5"}));
    QVERIFY(runXdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}));
    QSignalSpy clicked(thumb, &ThumbnailView::viewClicked);
    for (const QString &action : actions)
        QVERIFY(runXdotool(action.split(QLatin1Char(' '))));
    QTest::qWait(200);
    QCOMPARE(clicked.count(), clicks);
}

void TestBoardListViews::closeButtonOnlyWhileSelected()
{
    QWidget parent;
    parent.resize(400, 300);
    auto *thumb = new ThumbnailView(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(!thumb->closeButton()->isVisible());
    thumb->setSelected(true);
    QVERIFY(thumb->isSelected());
    QVERIFY(thumb->closeButton()->isVisible());
    QCOMPARE(thumb->closeButton()->pos(), QPoint(250, 0));
    QSignalSpy clicked(thumb, &ThumbnailView::viewClicked);
    QSignalSpy closed(thumb, &ThumbnailView::viewCloseButtonClicked);
    QTest::mouseClick(thumb->closeButton(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(clicked.count(), 0);
    thumb->setSelected(false);
    QVERIFY(!thumb->closeButton()->isVisible());
}

void TestBoardListViews::cellLooks_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("circle");
    QTest::addColumn<QColor>("number");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<QColor>("dotColor");
    const QDate today(2026, 5, 20);
    const QColor blue(48, 142, 237), grey(127, 127, 127), white(Qt::white);
    QTest::newRow("today selected") << today << today << false << true << white << false << QColor();
    QTest::newRow("today selected, marked") << today << today << true << true << white << true << white;
    QTest::newRow("today, another day selected")
        << today << today.addDays(-3) << false << false << white << false << QColor();
    QTest::newRow("past, marked") << today.addDays(-3) << today << true << false << white << true << blue;
    QTest::newRow("past day of the last month, marked")
        << QDate(2026, 4, 30) << today << true << false << white << true << blue;
    QTest::newRow("future, marked") << today.addDays(1) << today << true << false << grey << false << QColor();
    QTest::newRow("future") << today.addDays(40) << today << false << false << grey << false << QColor();
}

void TestBoardListViews::cellLooks()
{
    QFETCH(QDate, date);
    QFETCH(QDate, selected);
    QFETCH(bool, marked);
    QFETCH(bool, circle);
    QFETCH(QColor, number);
    QFETCH(bool, dot);
    QFETCH(QColor, dotColor);
    const auto look = BoardListCalendar::cellLook(date, selected, QDate(2026, 5, 20), marked);
    QCOMPARE(look.circle, circle);
    QCOMPARE(look.number, number);
    QCOMPARE(look.dot, dot);
    if (dot)
        QCOMPARE(look.dotColor, dotColor);
}

void TestBoardListViews::paintedCells()
{
    // The month of today, with marks on today, yesterday (when in this month) and tomorrow.
    BoardListCalendar calendar;
    const QDate today = QDate::currentDate();
    calendar.setBoardDateList({today.toString("yyyy-MM-dd"), today.addDays(1).toString("yyyy-MM-dd")});
    calendar.showCalendar(true);
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QVERIFY(keepScreenshot(&calendar, QStringLiteral("boardlist_calendar")));
    const QImage shot = calendar.grab().toImage();
    // Somewhere in the table the selected day's blue disc is painted.
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - 48) < 12 && qAbs(c.green() - 142) < 12 && qAbs(c.blue() - 237) < 12)
                ++blue;
        }
    QVERIFY2(blue > 300, qPrintable(QString::number(blue)));
}

void TestBoardListViews::monthButtonsClearMarks()
{
    BoardListCalendar calendar;
    const QDate today = QDate::currentDate();
    calendar.setBoardDateList({today.toString("yyyy-MM-dd")});
    QSignalSpy asked(&calendar, &BoardListCalendar::initInfoBaordCalendar);
    calendar.prevMonthButton()->click();
    // Logged out, nothing asks again: the marks stay empty.
    QVERIFY(calendar.boardDateList().isEmpty());
    QCOMPARE(asked.count(), 0);
    const QDate previous = today.addMonths(-1);
    QCOMPARE(calendar.monthShown(), previous.month());
    calendar.setBoardDateList({today.toString("yyyy-MM-dd")});
    calendar.nextMonthButton()->click();
    QVERIFY(calendar.boardDateList().isEmpty());
    QCOMPARE(calendar.monthShown(), today.month());
}

void TestBoardListViews::cloudMonthsAskWhenLoggedIn()
{
    LoginUser::setUserLoginWXId(QStringLiteral("teacher-1"));
    BoardListCalendar calendar;
    QSignalSpy asked(&calendar, &BoardListCalendar::initInfoBaordCalendar);
    calendar.setCurrentPage(2024, 3);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toDate(), QDate(2024, 3, 1));
    QCOMPARE(calendar.titleLabel()->text(), QStringLiteral("2024 - 3"));
    // In local mode a month change asks nobody.
    calendar.showCalendar(false);
    calendar.setCurrentPage(2024, 4);
    QCOMPARE(asked.count(), 1);
    calendar.close();
}

void TestBoardListViews::localMarksFromDayLists()
{
    const QDir root = BaseScene::getRootDir();
    QDir(root).removeRecursively();
    QVERIFY(writeFile(root.filePath("20260301/20260301.pagelist"), "<pages/>"));
    QVERIFY(writeFile(root.filePath("20260415/20260415.pagelist"), "<pages/>"));
    // A day folder without a list is no board day.
    QVERIFY(QDir().mkpath(root.filePath("20260416")));
    BoardListCalendar calendar;
    calendar.updateLocalBoardDates();
    QVERIFY(!calendar.isCloudMode());
    QCOMPARE(calendar.boardDateList(), (QList<QString>{"2026-03-01", "2026-04-15"}));
    QDir(root).removeRecursively();
}

void TestBoardListViews::nowPicksToday()
{
    BoardListCalendar calendar;
    calendar.setSelectedDate(QDate::currentDate().addMonths(-2));
    calendar.setCurrentPage(calendar.selectedDate().year(), calendar.selectedDate().month());
    QSignalSpy clicked(&calendar, &QCalendarWidget::clicked);
    calendar.nowButton()->click();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toDate(), QDate::currentDate());
    QCOMPARE(calendar.selectedDate(), QDate::currentDate());
    QCOMPARE(calendar.monthShown(), QDate::currentDate().month());
}

void TestBoardListViews::dragStaysOnScreen()
{
    BoardListCalendar calendar;
    calendar.move(100, 100);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QWidget *top = calendar.findChild<QWidget *>(QStringLiteral("CalendarTopWidget"));
    QVERIFY(top);
    const QPoint grip(60, 60);
    auto moveTo = [&](const QPoint &global) {
        QMouseEvent move(QEvent::MouseMove, calendar.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&calendar, &move);
    };
    const QPoint start = calendar.mapToGlobal(grip);
    QMouseEvent press(QEvent::MouseButtonPress, grip, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&calendar, &press);
    moveTo(start + QPoint(50, 20));
    QCOMPARE(calendar.pos(), QPoint(150, 120));
    // Past the left edge of the screen's free area: the window stays.
    moveTo(start + QPoint(-400, 20));
    QCOMPARE(calendar.pos(), QPoint(150, 120));
    QMouseEvent release(QEvent::MouseButtonRelease, grip, start, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&calendar, &release);
    moveTo(start + QPoint(100, 100));
    QCOMPARE(calendar.pos(), QPoint(150, 120));
}

void TestBoardListViews::noFocusRectangle()
{
    BoardListCalendar calendar;
    // The style sheet wraps the widget's style; ours is the calendar's own child.
    auto *style = calendar.findChild<QCustomStyle *>();
    QVERIFY(style);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionFocusRect option;
    option.rect = QRect(5, 5, 30, 30);
    option.palette = calendar.palette();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &calendar);
    painter.end();
    QImage empty(40, 40, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    QCOMPARE(image, empty);
}

void TestBoardListViews::titles_data()
{
    QTest::addColumn<QString>("qm");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("now");
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm" << 25 << QString::fromUtf8("2026年3月")
                             << QString::fromUtf8("今");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm" << 31 << "2026 - 3"
                             << "Now";
}

void TestBoardListViews::titles()
{
    QFETCH(QString, qm);
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, now);
    QTranslator translator;
    QVERIFY(translator.load(qm));
    QCoreApplication::installTranslator(&translator);
    // As the program loads its language: the setting and the default locale.
    Settings().setAppLanguage(language);
    QLocale::setDefault(QLocale(QLocale::Language(language)));
    const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    BoardListCalendar calendar;
    calendar.setSelectedDate(QDate(2026, 3, 9));
    calendar.setCurrentPage(2026, 3);
    calendar.retranslateUI();
    QCOMPARE(calendar.titleLabel()->text(), title);
    QCOMPARE(calendar.nowButton()->text(), now);
    QCOMPARE(calendar.locale().language(), QLocale::Language(language));
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QVERIFY(keepScreenshot(&calendar, QStringLiteral("boardlist_calendar_") + QTest::currentDataTag()));
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestBoardListViews)
#include "test_boardlistviews.moc"
