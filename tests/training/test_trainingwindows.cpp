// The training window's floating windows as the X server shows them: each page's bar and the
// play window's bar stand above their page (the X stacking order and a picture of the screen),
// and their Quit takes a real click; every floating window of a page (tool bars, the replay
// button, the full-screen bar, the group controller, the copy dialog, the play window) stays
// above its page when the page is clicked or raised; the window manager's close of a page is
// its Quit. Run on the bare X server and, with the argument --window-manager, on the test
// script's display with openbox (BRASKO_WM_DISPLAY).
#include "AppResources.h"
#include "DemosView.h"
#include "DeviceSimulator.h"
#include "DownLoadFileProcessView.h"
#include "GroupingView.h"
#include "NetworkAccess.h"
#include "PictureCheck.h"
#include "ReviewDemosRecord.h"
#include "ReviewGroupingRecord.h"
#include "Screenshots.h"
#include "Settings.h"
#include "SliderVideoProgress.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "TrainingWidget.h"
#include "VLCGroupingControl.h"
#include "VLCGroupingPlayer.h"
#include "VLCRecordFullScreenCtrl.h"
#include "VLCRecordPlayer.h"
#include "VideoFileView.h"
#include "ViewRecordBtnWidget.h"
#include "XWindowTree.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QToolButton>
#include <QTranslator>
#include <QVector>
#include <QtTest>

#include <memory>

namespace {

bool g_windowManager = false;

// Whether upper's window stands above lower's in the X server's stacking order; why tells what
// was found.
bool isAbove(QWidget *upper, QWidget *lower, QString *why)
{
    const XWindowTree tree;
    const int u = tree.stackingIndex(upper);
    const int l = tree.stackingIndex(lower);
    *why = QStringLiteral("%1 at %2, %3 at %4").arg(upper->objectName()).arg(u).arg(lower->objectName()).arg(l);
    return u >= 0 && l >= 0 && u > l;
}

// The pointer out of the pictures.
bool pointerAside()
{
    return runXdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
}

bool realClickAt(const QPoint &p)
{
    return runXdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

bool realClick(QWidget *w)
{
    return realClickAt(w->mapToGlobal(w->rect().center()));
}

// Where a click reaches w's window and nothing that floats over it: a spot of w (its own
// coordinates) that lies outside the floating window.
QPoint spotBeside(QWidget *w, const QPoint &spot, QWidget *floating)
{
    const QPoint p = w->mapToGlobal(spot);
    return floating->geometry().contains(p) ? QPoint() : p;
}

} // namespace

class TestTrainingWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void pageBarAbovePage_data();
    void pageBarAbovePage();
    void playWindowBarAbovePage_data();
    void playWindowBarAbovePage();
    void floatingWindowStaysAbove_data();
    void floatingWindowStaysAbove();
    void playWindowBarClearOfControls();
    void windowManagerCloseQuits_data();
    void windowManagerCloseQuits();

private:
    // The device's recordings, written for the day a test function runs on: again once the day
    // has turned.
    void writeRecordings();
    // Opens a page from the training bar by a tap.
    void openPage(int index);
    ViewRecordBtnWidget *pageToolBar(int index) const;
    // Opens the play window of the video files page on the demonstration folder's file.
    void openPlayWindow(ReviewDemosRecord **play);
    // window stands above page in the stacking order, and shows on the screen what it paints.
    void checkShownAbove(QWidget *window, QWidget *page, const QString &picture);
    void useLanguage(const QString &catalogue);
    // bar stands above window in the stacking order and on the screen, and a real click on its
    // Quit button (named quitName) reaches it.
    void checkQuitBar(ViewRecordBtnWidget *bar, QWidget *window, const QString &quitName, const QString &picture);
    QString suffix() const { return QLatin1String(g_windowManager ? "_openbox" : "_bare"); }

    QString m_today;
    QTemporaryDir m_files;
    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<DeviceSimulator> m_device;
    std::unique_ptr<TrainingBar> m_bar;
    std::unique_ptr<QTranslator> m_translator;
};

void TestTrainingWindows::initTestCase()
{
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    m_app.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
    m_bar.reset(new TrainingBar);
    m_bar->updateToolButtons();
    m_bar->move(200, 300);
}

void TestTrainingWindows::writeRecordings()
{
    m_today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QVERIFY(QDir(m_files.filePath(QStringLiteral("record"))).removeRecursively());
    const QString d = QStringLiteral("record/") + m_today + QStringLiteral("093000/");
    // Files that do not play: the players say so and stay still.
    for (const QString &f : {d + m_today + "_09_30_00_teacher.mp4", d + m_today + "_09_30_00_student1.mp4"})
        QVERIFY(writeFile(m_files.filePath(f), "data"));
}

void TestTrainingWindows::init()
{
    waitAwayFromMidnight(120);
    if (m_today != QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
        writeRecordings();
    QVERIFY(m_device->reset());
    QCursor::setPos(0, 0);
}

void TestTrainingWindows::cleanup()
{
    DownLoadFileProcessView *dialog =
        static_cast<VideoFileView *>(m_bar->page(TrainingBar::VideoFilePage))->downloadView();
    if (dialog->isVisible())
        dialog->close();
    const int current = m_bar->trainingWidget()->currentIndex();
    if (current == TrainingBar::DemosPage)
        m_bar->demosView()->onQuitTraining();
    else if (current == TrainingBar::GroupingPage)
        m_bar->groupingView()->onClose();
    else if (current == TrainingBar::DemosReviewPage)
        static_cast<ReviewDemosRecord *>(m_bar->page(current))->stop();
    else if (current == TrainingBar::GroupingReviewPage)
        static_cast<ReviewGroupingRecord *>(m_bar->page(current))->stop();
    else if (current == TrainingBar::VideoFilePage)
        static_cast<VideoFileView *>(m_bar->page(current))->stop();
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
        m_bar->retranslateUI();
    }
}

void TestTrainingWindows::cleanupTestCase()
{
    m_bar.reset();
}

void TestTrainingWindows::useLanguage(const QString &catalogue)
{
    m_translator.reset(new QTranslator);
    QVERIFY(m_translator->load(catalogue));
    QCoreApplication::installTranslator(m_translator.get());
    m_bar->retranslateUI();
}

void TestTrainingWindows::checkQuitBar(ViewRecordBtnWidget *bar, QWidget *window, const QString &quitName,
                                       const QString &picture)
{
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // What the window manager does with a newly shown window has had its time.
    QTest::qWait(500);
    QString why;
    QVERIFY2(isAbove(bar, window, &why), qPrintable(why));

    auto *quit = bar->findChild<QToolButton *>(quitName);
    QVERIFY(quit && quit->isVisible());
    QWidget *box = quit->parentWidget();
    const QRect area(bar->mapToGlobal(QPoint(0, 0)) - QPoint(40, 40), bar->size() + QSize(80, 80));
    QVERIFY(pointerAside());
    const QImage shown = x11grab(area, picture);
    QVERIFY(!shown.isNull());
    // The box's face left of its first button, as the bar paints it, is on the screen: nothing
    // covers it.
    const QRect strip(box->mapTo(bar, QPoint(4, 8)), QSize(10, box->height() - 16));
    const QColor face = bar->grab().toImage().pixelColor(strip.center());
    const double share = PictureCheck::colourShare(shown, strip.translated(QPoint(40, 40)), face, 40);
    QVERIFY2(share > 0.9, qPrintable(QStringLiteral("%1 of the box shows its face %2").arg(share).arg(face.name())));

    QVERIFY(realClick(quit));
    QVERIFY(waitUntil([&] { return !bar->isVisible(); }, 3000));
}

void TestTrainingWindows::openPage(int index)
{
    TrainingWidget *stack = m_bar->trainingWidget();
    m_bar->showBar();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    QVERIFY(realClick(m_bar->button(index)));
    QVERIFY(waitUntil([&] { return stack->currentIndex() == index && stack->isVisible(); }, 5000));
    QVERIFY(QTest::qWaitForWindowExposed(stack));
}

ViewRecordBtnWidget *TestTrainingWindows::pageToolBar(int index) const
{
    switch (index) {
    case TrainingBar::DemosPage:
        return m_bar->demosView()->toolBar();
    case TrainingBar::GroupingPage:
        return m_bar->groupingView()->toolBar();
    case TrainingBar::DemosReviewPage:
        return static_cast<ReviewDemosRecord *>(m_bar->page(index))->toolBar();
    case TrainingBar::GroupingReviewPage:
        return static_cast<ReviewGroupingRecord *>(m_bar->page(index))->toolBar();
    default:
        return static_cast<VideoFileView *>(m_bar->page(index))->toolBar();
    }
}

void TestTrainingWindows::openPlayWindow(ReviewDemosRecord **shown)
{
    TrainingWidget *stack = m_bar->trainingWidget();
    openPage(TrainingBar::VideoFilePage);
    if (QTest::currentTestFailed())
        return;
    auto *files = static_cast<VideoFileView *>(m_bar->page(TrainingBar::VideoFilePage));
    QVERIFY(waitUntil([&] { return stack->isVisible() && files->currentFilesPage() == 0; }, 8000));
    QVERIFY(QTest::qWaitForWindowExposed(stack));
    // The demonstration folder: the first of the two folders shown.
    QToolButton *demos = nullptr;
    for (QToolButton *b : files->findChildren<QToolButton *>(QStringLiteral("toolButtonTrainingUI4")))
        if (b->isVisible() && (!demos || b->mapToGlobal(QPoint()).x() < demos->mapToGlobal(QPoint()).x()))
            demos = b;
    QVERIFY(demos);
    QTest::qWait(300);
    QVERIFY(realClick(demos));
    QVERIFY(waitUntil([&] { return files->fileTiles().size() == 1 && files->fileTiles().at(0)->isVisible(); }, 5000));
    QTest::qWait(200);
    QVERIFY(realClick(files->fileTiles().at(0)));
    ReviewDemosRecord *play = files->playWindow();
    QVERIFY(waitUntil([&] { return play->isVisible(); }, 3000));
    QVERIFY(QTest::qWaitForWindowExposed(play));
    QTest::qWait(300);
    *shown = play;
}

void TestTrainingWindows::checkShownAbove(QWidget *window, QWidget *page, const QString &picture)
{
    QVERIFY2(XWindowTree().isViewable(window), qPrintable(picture + QStringLiteral(": not on the screen")));
    QString why;
    QVERIFY2(isAbove(window, page, &why), qPrintable(picture + QStringLiteral(": ") + why));
    QVERIFY(pointerAside());
    QTest::qWait(200);
    const QRect area = XWindowTree().geometry(window);
    QVERIFY(!area.isEmpty());
    const QImage shown = x11grab(area, picture);
    QVERIFY(!shown.isNull());
    const double share = PictureCheck::sameShare(window->grab().toImage(), shown, QPoint(), window->mask(), 40);
    QVERIFY2(share > 0.9, qPrintable(QStringLiteral("%1: %2 of the window shown").arg(picture).arg(share)));
}

void TestTrainingWindows::pageBarAbovePage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("quit");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("name");
    const QString en = QStringLiteral(":/resources/languages/bk_EN.qm");
    const QString cn = QStringLiteral(":/resources/languages/bk_CN.qm");
    const QString quitRow = QStringLiteral("toolButtonQuit");
    QTest::newRow("teaching review, English")
        << int(TrainingBar::DemosReviewPage) << quitRow << en << "review_teaching_bar_en";
    QTest::newRow("practice review, Chinese")
        << int(TrainingBar::GroupingReviewPage) << quitRow << cn << "review_practice_bar_cn";
    QTest::newRow("teaching review, Chinese")
        << int(TrainingBar::DemosReviewPage) << quitRow << cn << "review_teaching_bar_cn";
    QTest::newRow("practice review, English")
        << int(TrainingBar::GroupingReviewPage) << quitRow << en << "review_practice_bar_en";
    QTest::newRow("demonstration, English")
        << int(TrainingBar::DemosPage) << "toolButtonQuitRecord" << en << "demos_bar_en";
    QTest::newRow("group practice, Chinese")
        << int(TrainingBar::GroupingPage) << "toolButtonQuitRecord" << cn << "practice_bar_cn";
}

// Opened from the training bar by a tap, a page shows its tool bar above the full-screen page;
// its Quit closes the page.
void TestTrainingWindows::pageBarAbovePage()
{
    QFETCH(int, index);
    QFETCH(QString, quit);
    QFETCH(QString, catalogue);
    QFETCH(QString, name);
    useLanguage(catalogue);
    TrainingWidget *stack = m_bar->trainingWidget();
    openPage(index);
    if (QTest::currentTestFailed())
        return;
    ViewRecordBtnWidget *bar = pageToolBar(index);
    checkQuitBar(bar, stack, quit, name + suffix());
    QVERIFY(waitUntil([&] { return !stack->isVisible(); }, 5000));
    QCOMPARE(stack->currentIndex(), int(TrainingBar::EmptyPage));
}

void TestTrainingWindows::playWindowBarAbovePage_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "play_window_bar_en";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "play_window_bar_cn";
}

// A file tile tapped on the video files page opens the play window above the page, with its
// quit bar above the play window; its Quit closes the play window and leaves the page.
void TestTrainingWindows::playWindowBarAbovePage()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, name);
    useLanguage(catalogue);
    TrainingWidget *stack = m_bar->trainingWidget();
    ReviewDemosRecord *play = nullptr;
    openPlayWindow(&play);
    if (!play)
        return;
    QString why;
    QVERIFY2(isAbove(play, stack, &why), qPrintable(why));
    checkQuitBar(play->toolBar(), play, QStringLiteral("toolButtonQuit"), name + suffix());
    QVERIFY(waitUntil([&] { return !play->isVisible(); }, 3000));
    QVERIFY(stack->isVisible());
    QCOMPARE(stack->currentIndex(), int(TrainingBar::VideoFilePage));
}

void TestTrainingWindows::floatingWindowStaysAbove_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("click");
    // A click on the player plays the recording again, which takes the replay button away (and
    // in full screen hides the bar after a while): there the page is clicked beside the player,
    // or only raised. The play window covers all of the page it stands on.
    for (const char *subject : {"review bar", "replay button", "group controller", "practice bar", "files bar",
                                "copy dialog", "play window bar"})
        QTest::newRow(subject) << QString::fromLatin1(subject) << true;
    for (const char *subject : {"full-screen bar", "play window", "play window replay button"})
        QTest::newRow(subject) << QString::fromLatin1(subject) << false;
}

// A floating window of a page stands above the page, and stays there when the page is clicked
// (a window manager raises the page) and when the page's window is raised.
void TestTrainingWindows::floatingWindowStaysAbove()
{
    QFETCH(QString, subject);
    QFETCH(bool, click);
    TrainingWidget *stack = m_bar->trainingWidget();
    QWidget *window = nullptr;
    QWidget *page = stack;
    // A spot of the page (its own coordinates) to click.
    QPoint spot(stack->width() / 2, 12);
    if (subject.startsWith(QLatin1String("play window"))) {
        ReviewDemosRecord *play = nullptr;
        openPlayWindow(&play);
        if (!play)
            return;
        if (subject == QLatin1String("play window")) {
            window = play;
            spot = QPoint(12, stack->height() / 2);
        } else if (subject == QLatin1String("play window bar")) {
            window = play->toolBar();
            page = play;
            spot = QPoint(play->width() / 2, play->height() / 3);
        } else {
            // The fixture's files do not play: the end comes after the player has said so.
            QVERIFY(waitUntil([&] { return play->player()->messageLabel()->isVisible(); }, 8000));
            play->player()->onEnd();
            window = play->player()->replayWindow();
            page = play;
        }
    } else if (subject == QLatin1String("group controller") || subject == QLatin1String("practice bar")) {
        openPage(TrainingBar::GroupingPage);
        if (QTest::currentTestFailed())
            return;
        GroupingView *view = m_bar->groupingView();
        if (subject == QLatin1String("practice bar")) {
            window = view->toolBar();
        } else {
            window = view->teacherTile()->overlay();
            QVERIFY(waitUntil([&] { return window->isVisible(); }, 8000));
            spot = QPoint(stack->width() - 12, 12);
        }
    } else if (subject == QLatin1String("files bar") || subject == QLatin1String("copy dialog")) {
        openPage(TrainingBar::VideoFilePage);
        if (QTest::currentTestFailed())
            return;
        auto *files = static_cast<VideoFileView *>(m_bar->page(TrainingBar::VideoFilePage));
        if (subject == QLatin1String("files bar")) {
            window = files->toolBar();
        } else {
            // Dragged aside at its last job, the dialog opens again in the middle of the screen;
            // this job finds nothing to copy and tells so.
            DownLoadFileProcessView *dialog = files->downloadView();
            dialog->move(30, 20);
            dialog->downloadFilesToUDisk({}, m_files.path(), 0, m_today, false);
            dialog->open();
            window = dialog;
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QTest::qWait(500);
            const QRect shown = XWindowTree().geometry(dialog);
            const QPoint offset = shown.center() - stack->screen()->geometry().center();
            QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                     qPrintable(QStringLiteral("the dialog at %1,%2 %3x%4")
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())));
        }
    } else {
        openPage(TrainingBar::DemosReviewPage);
        if (QTest::currentTestFailed())
            return;
        auto *review = static_cast<ReviewDemosRecord *>(m_bar->page(TrainingBar::DemosReviewPage));
        VLCRecordPlayer *player = review->player();
        if (subject == QLatin1String("review bar")) {
            window = review->toolBar();
        } else if (subject == QLatin1String("replay button")) {
            QVERIFY(waitUntil([&] { return player->messageLabel()->isVisible(); }, 8000));
            player->onEnd();
            window = player->replayWindow();
            // The title of the list beside the player.
            spot = QPoint(stack->width() - 160, 12);
        } else {
            auto *full = player->controlBar()->findChild<QToolButton *>(QStringLiteral("btn_fullscreen"));
            QVERIFY(full);
            QVERIFY(realClick(full));
            window = player->fullScreenCtrl();
            QVERIFY(waitUntil([&] { return window->isVisible(); }, 3000));
        }
    }
    QVERIFY(window && window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(500);
    const QString name = subject.replace(QLatin1Char(' '), QLatin1Char('_')) + suffix();
    checkShownAbove(window, page, name);
    if (QTest::currentTestFailed())
        return;
    if (click) {
        const QPoint at = spotBeside(page, spot, window);
        QVERIFY2(!at.isNull(), "the spot to click lies under the window");
        QVERIFY(realClickAt(at));
        QTest::qWait(600);
        QVERIFY(window->isVisible());
        checkShownAbove(window, page, name + QStringLiteral("_page_clicked"));
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(runXdotool({QStringLiteral("windowraise"), QString::number(page->winId())}));
    QTest::qWait(600);
    checkShownAbove(window, page, name + QStringLiteral("_page_raised"));
    // The play window keeps standing above the files page's own bar, which follows the page too.
    if (qobject_cast<ReviewDemosRecord *>(window)) {
        QWidget *pageBar = static_cast<VideoFileView *>(m_bar->page(TrainingBar::VideoFilePage))->toolBar();
        QString why;
        QVERIFY2(isAbove(window, pageBar, &why), qPrintable(why));
    }
}

// The play window's tool bar stands above the player's control bar: the end of the slider is
// on the screen as the play window paints it.
void TestTrainingWindows::playWindowBarClearOfControls()
{
    ReviewDemosRecord *play = nullptr;
    openPlayWindow(&play);
    if (!play)
        return;
    ViewRecordBtnWidget *bar = play->toolBar();
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    QWidget *box = bar->findChild<QToolButton *>(QStringLiteral("toolButtonQuit"))->parentWidget();
    const QRect boxShown(box->mapToGlobal(QPoint(0, 0)), box->size());
    QWidget *controls = play->player()->controlBar();
    const QRect controlsShown(controls->mapToGlobal(QPoint(0, 0)), controls->size());
    QVERIFY2(boxShown.bottom() < controlsShown.top(), qPrintable(QStringLiteral("bar box %1..%2, control bar from %3")
                                                                     .arg(boxShown.top())
                                                                     .arg(boxShown.bottom())
                                                                     .arg(controlsShown.top())));
    SliderVideoProgress *slider = play->player()->progressSlider();
    const QRect end(slider->mapTo(play, QPoint(slider->width() * 3 / 4, 0)),
                    QSize(slider->width() / 4, slider->height()));
    QVERIFY(pointerAside());
    QTest::qWait(300);
    const QImage shown =
        x11grab(QRect(play->mapToGlobal(end.topLeft()), end.size()), "play_window_slider_end" + suffix());
    QVERIFY(!shown.isNull());
    const QImage painted = play->grab(end).toImage();
    const double share = PictureCheck::sameShare(painted, shown, QPoint(), QRegion(), 40);
    QVERIFY2(share > 0.95, qPrintable(QStringLiteral("%1 of the slider's end shown").arg(share)));
}

void TestTrainingWindows::windowManagerCloseQuits_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("demonstration") << int(TrainingBar::DemosPage);
    QTest::newRow("teaching review") << int(TrainingBar::DemosReviewPage);
    QTest::newRow("group practice") << int(TrainingBar::GroupingPage);
    QTest::newRow("practice review") << int(TrainingBar::GroupingReviewPage);
    QTest::newRow("video files") << int(TrainingBar::VideoFilePage);
    QTest::newRow("play window") << -1;
}

// Alt+F4 through the window manager on a page is the page's Quit: the page and its bar leave
// the screen and the page is closed; on the play window it closes the play window and leaves
// the video files page.
void TestTrainingWindows::windowManagerCloseQuits()
{
    if (!g_windowManager)
        QSKIP("the window manager's close needs a window manager");
    QFETCH(int, index);
    TrainingWidget *stack = m_bar->trainingWidget();
    QWidget *closed = stack;
    ViewRecordBtnWidget *bar = nullptr;
    if (index < 0) {
        ReviewDemosRecord *play = nullptr;
        openPlayWindow(&play);
        if (!play)
            return;
        closed = play;
        bar = play->toolBar();
    } else {
        openPage(index);
        if (QTest::currentTestFailed())
            return;
        bar = pageToolBar(index);
    }
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    const XWindowTree x;
    QVERIFY(waitUntil([&] { return x.isViewable(bar); }, 3000));
    // A tap on the bar's face, beside its buttons, leaves the keyboard, and with it the window
    // manager's close, with the page.
    QWidget *box = nullptr;
    for (QToolButton *button : bar->findChildren<QToolButton *>())
        if (button->isVisible() && !box)
            box = button->parentWidget();
    QVERIFY(box);
    QTest::qWait(300);
    QVERIFY(realClickAt(box->mapToGlobal(QPoint(6, box->height() / 2))));
    QVERIFY2(waitUntil([&] { return QApplication::activeWindow() == closed; }, 5000),
             QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName()) : "none active");
    QVERIFY(runXdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    QVERIFY2(waitUntil([&] { return !x.isViewable(closed); }, 5000), "the page stays");
    QVERIFY2(waitUntil([&] { return !x.isViewable(bar); }, 3000), "its bar stays on the screen");
    QVERIFY(!bar->isVisible());
    if (index < 0) {
        QVERIFY(x.isViewable(stack));
        QCOMPARE(stack->currentIndex(), int(TrainingBar::VideoFilePage));
        QVERIFY(m_bar->isPageOpen());
    } else {
        QCOMPARE(stack->currentIndex(), int(TrainingBar::EmptyPage));
        QVERIFY(!m_bar->isPageOpen());
    }
}

int main(int argc, char **argv)
{
    // --window-manager: the display with openbox that the test script starts.
    QVector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--window-manager") == 0)
            g_windowManager = true;
        else
            args.append(argv[i]);
    }
    if (g_windowManager) {
        const QByteArray wmDisplay = qgetenv("BRASKO_WM_DISPLAY");
        if (wmDisplay.isEmpty()) {
            fprintf(stderr, "FAIL: BRASKO_WM_DISPLAY is not set (scripts/test-env.sh: brasko_start_wm_display)\n");
            return 1;
        }
        qputenv("DISPLAY", wmDisplay);
    }
    int count = args.size();
    QApplication app(count, args.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTrainingWindows test;
    return QTest::qExec(&test, count, args.data());
}

#include "test_trainingwindows.moc"
