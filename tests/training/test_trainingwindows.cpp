// The training window's floating tool bars as the X server shows them: each page's bar and the
// play window's bar stand above their page (the X stacking order and a picture of the screen),
// and their Quit takes a real click. Run on the bare X server and, with the argument
// --window-manager, on the test script's display with openbox (BRASKO_WM_DISPLAY).
#include "AppResources.h"
#include "DemosView.h"
#include "DeviceSimulator.h"
#include "GroupingView.h"
#include "NetworkAccess.h"
#include "ReviewDemosRecord.h"
#include "ReviewGroupingRecord.h"
#include "PictureCheck.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "TrainingWidget.h"
#include "VideoFileView.h"
#include "ViewRecordBtnWidget.h"
#include "XWindowTree.h"

#include <QApplication>
#include <QDate>
#include <QNetworkAccessManager>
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

bool realClick(QWidget *w)
{
    const QPoint p = w->mapToGlobal(w->rect().center());
    return runXdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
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

private:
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
    m_today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString d = QStringLiteral("record/") + m_today + QStringLiteral("093000/");
    for (const QString &f : {d + m_today + "_09_30_00_teacher.mp4", d + m_today + "_09_30_00_student1.mp4"})
        QVERIFY(writeFile(m_files.filePath(f), "data"));
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
    m_bar.reset(new TrainingBar);
    m_bar->updateToolButtons();
    m_bar->move(200, 300);
}

void TestTrainingWindows::init()
{
    QVERIFY(m_device->reset());
    QCursor::setPos(0, 0);
}

void TestTrainingWindows::cleanup()
{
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
    m_bar->showBar();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    QVERIFY(realClick(m_bar->button(index)));
    QVERIFY(waitUntil([&] { return stack->currentIndex() == index && stack->isVisible(); }, 5000));
    ViewRecordBtnWidget *bar = nullptr;
    switch (index) {
    case TrainingBar::DemosPage:
        bar = m_bar->demosView()->toolBar();
        break;
    case TrainingBar::GroupingPage:
        bar = m_bar->groupingView()->toolBar();
        break;
    case TrainingBar::DemosReviewPage:
        bar = static_cast<ReviewDemosRecord *>(m_bar->page(index))->toolBar();
        break;
    default:
        bar = static_cast<ReviewGroupingRecord *>(m_bar->page(index))->toolBar();
        break;
    }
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
    m_bar->showBar();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    QVERIFY(realClick(m_bar->button(TrainingBar::VideoFilePage)));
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
    QString why;
    QVERIFY2(isAbove(play, stack, &why), qPrintable(why));
    checkQuitBar(play->toolBar(), play, QStringLiteral("toolButtonQuit"), name + suffix());
    QVERIFY(waitUntil([&] { return !play->isVisible(); }, 3000));
    QVERIFY(stack->isVisible());
    QCOMPARE(stack->currentIndex(), int(TrainingBar::VideoFilePage));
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
