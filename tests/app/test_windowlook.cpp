// Every window and pop-up of the program as a user meets it on a plain X server: an X server of
// the test's own, without a window manager or a compositing manager, its desktop one colour.
// Each window is photographed from the screen (what the X server shows, not what Qt paints
// offscreen) into <bin>/screenshots/look_*.png, and fails when it shows a black area where the
// desktop (or the board, the annotated desktop's picture, the camera's picture or the video
// below a bar) should show through, when a text is cut at its start, or when it sits at the
// screen's corner (nobody placed it) or reaches off the screen. Taps through the X server
// between the strokes of an icon reach its bar.
#include "AboutDialog.h"
#include "BoardListCalendar.h"
#include "BoardListWidget.h"
#include "BoardView.h"
#include "BrowserEngineSetup.h"
#include "CameraPlayerBtn.h"
#include "CameraPlayerItem.h"
#include "CameraPlayerScene.h"
#include "CameraPlayerView.h"
#include "CircleProgressWidget.h"
#include "CompositingManager.h"
#include "CurrentPopup.h"
#include "DlbClickButton.h"
#include "DownLoadFileProcessView.h"
#include "EndRecordLoading.h"
#include "ExpandBar.h"
#include "FirstBar.h"
#include "Globals.h"
#include "MainWidget.h"
#include "MarkView.h"
#include "MarkViewToolBar.h"
#include "MenuWidget.h"
#include "MessageBoxCustom.h"
#include "PenSettingsBar.h"
#include "PenWidthBar.h"
#include "ScreenRecordWidget.h"
#include "Screenshots.h"
#include "SecBar.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"
#include "StyleBar.h"
#include "TestSupport.h"
#include "ThreeSecCountdown.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "UpdaterTooltip.h"
#include "VLCGroupingControl.h"
#include "VLCGroupingPlayer.h"
#include "VLCRecordFullScreenCtrl.h"
#include "VLCRecordPlayer.h"
#include "ViewRecordBtnWidget.h"
#include "VirtualKeyBoard.h"
#include "VlcMediaPlayer.h"
#include "VlcWidgetVideo.h"
#include "WebEngineView.h"
#include "WidgetTestSupport.h"
#include "WindowLook.h"
#include "XWindowTree.h"
#include "XvfbProcess.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QX11Info>
#include <QtTest>

#include <X11/Xlib.h>
#include <climits>
#include <functional>
#include <memory>
#include <utility>

namespace {
// The desktop's colour: nothing of the program paints it.
const QRgb kDesktop = qRgb(0x3c, 0x8d, 0x5a);
// A black block of this size is an area, not a stroke of a letter.
const int kBlock = 6;

QString screenshotDir()
{
    return QDir(binDir()).filePath(QStringLiteral("screenshots"));
}

// As xsetroot does, on a connection of its own (Qt's connection is read by Qt's own thread).
bool setDesktopColour(QRgb colour)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, colour & 0xffffff);
    XClearWindow(display, root);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

QImage grabScreen(const QRect &r)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Waits until what the screen shows of r stops changing (animations that never stop, such as a
// countdown: at most maxMs): two pictures a step of 80 ms apart, every timer of the program due
// before it having run.
QImage settledScreen(const QRect &r, int maxMs = 3000)
{
    QImage last = grabScreen(r);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < maxMs) {
        TimedStep step(80);
        step.start();
        if (!step.wait())
            break;
        const QImage now = grabScreen(r);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

// Every pixel of image alike (a page not painted yet, say).
bool oneColour(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) != rgb.pixel(0, 0))
                return false;
        }
    }
    return true;
}

bool isBlack(QRgb p)
{
    return qRed(p) <= 8 && qGreen(p) <= 8 && qBlue(p) <= 8;
}

// Black blocks of shot where the expected picture (expectedPicture) is not black.
QList<QPoint> blackAreas(const QImage &shot, const QImage &expected)
{
    QList<QPoint> found;
    for (int y = 0; y + kBlock <= shot.height(); y += kBlock / 2) {
        for (int x = 0; x + kBlock <= shot.width(); x += kBlock / 2) {
            bool black = true;
            bool expectedBlack = true;
            for (int dy = 0; dy < kBlock && black; ++dy) {
                for (int dx = 0; dx < kBlock && black; ++dx) {
                    black = isBlack(shot.pixel(x + dx, y + dy));
                    expectedBlack = expectedBlack && isBlack(expected.pixel(x + dx, y + dy));
                }
            }
            if (black && !expectedBlack)
                found << QPoint(x, y);
        }
    }
    return found;
}

// The text a widget shows (an icon-only tool button shows none).
QString textOf(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *tool = qobject_cast<QToolButton *>(w)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return QString();
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    return QString();
}

// Texts of the window's visible labels and buttons that begin with an ellipsis.
QStringList cutAtStart(QWidget *window)
{
    QStringList cut;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QString text = textOf(w).trimmed();
        if (text.startsWith(QChar(0x2026)) || text.startsWith(QLatin1String("...")))
            cut << w->objectName() + QStringLiteral(": ") + text;
    }
    return cut;
}

struct Look
{
    // The picture of the screen under the windows before they were shown (else the desktop).
    QImage background;
};

// Where w shows on the screen (a child widget too).
QRect screenArea(QWidget *w)
{
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// What the screen should show of area: where the windows paint (half opaque or more) their
// painting over what lies below (black only where they paint black), elsewhere what lies below.
QImage expectedPicture(const QList<QWidget *> &windows, const QImage &below, const QRect &area)
{
    QImage expected = below.convertToFormat(QImage::Format_RGB32);
    for (QWidget *w : windows) {
        QImage own(w->size(), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
        w->render(&own, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
        const QPoint at = screenArea(w).topLeft() - area.topLeft();
        for (int y = 0; y < own.height(); ++y) {
            for (int x = 0; x < own.width(); ++x) {
                const QRgb p = own.pixel(x, y);
                const QPoint e = at + QPoint(x, y);
                if (qAlpha(p) < 128 || !expected.rect().contains(e))
                    continue;
                const QRgb b = expected.pixel(e);
                const auto over = [&](int own, int below) { return own + below * (255 - qAlpha(p)) / 255; };
                expected.setPixel(e,
                                  qRgb(over(qRed(p), qRed(b)), over(qGreen(p), qGreen(b)), over(qBlue(p), qBlue(b))));
            }
        }
    }
    return expected;
}

// What is wrong with how the windows (or child widgets) look on the screen (empty when nothing
// is); keeps the picture as look_<name>.png, with a margin of desktop around them.
QString lookProblems(const QList<QWidget *> &windows, const QString &name, const Look &look = Look())
{
    QRect area;
    for (QWidget *w : windows) {
        if (!w->isVisible() || !QTest::qWaitForWindowExposed(w->window()))
            return name + QStringLiteral(": window not shown");
        area |= screenArea(w);
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect shotArea = area.adjusted(-16, -16, 16, 16) & screen;
    const QImage shot = settledScreen(shotArea);
    QDir().mkpath(screenshotDir());
    shot.save(QDir(screenshotDir()).filePath(QStringLiteral("look_%1.png").arg(name)));

    QStringList problems;
    QImage background(shotArea.size(), QImage::Format_RGB32);
    if (look.background.isNull())
        background.fill(kDesktop);
    else
        background = look.background.copy(shotArea);
    const QList<QPoint> black = blackAreas(shot, expectedPicture(windows, background, shotArea));
    if (!black.isEmpty()) {
        const QPoint at = black.first() + shotArea.topLeft();
        problems << QStringLiteral("%1 black areas (first at %2,%3)").arg(black.size()).arg(at.x()).arg(at.y());
    }
    bool painted = false;
    for (int y = 0; y < shot.height() && !painted; ++y) {
        for (int x = 0; x < shot.width() && !painted; ++x)
            painted = shot.pixel(x, y) != background.pixel(x, y);
    }
    if (!painted)
        problems << QStringLiteral("nothing of it on the screen");
    for (QWidget *w : windows) {
        problems << cutAtStart(w);
        if (!w->isWindow())
            continue;
        if (w->frameGeometry().topLeft() == screen.topLeft() && w->size() != screen.size())
            problems << QStringLiteral("%1 left at the screen's corner").arg(w->metaObject()->className());
        if (!screen.contains(w->frameGeometry()))
            problems << QStringLiteral("%1 reaches off the screen").arg(w->metaObject()->className());
    }
    return problems.isEmpty() ? QString() : name + QStringLiteral(": ") + problems.join(QStringLiteral("; "));
}

// The menu's entries whose face on the screen is not the menu's light face.
QString darkEntries(QWidget *menu)
{
    QStringList dark;
    for (QToolButton *entry : menu->findChildren<QToolButton *>()) {
        const QRect r(entry->mapToGlobal(QPoint(0, 0)), entry->size());
        const QColor face = grabScreen(r).pixelColor(8, r.height() / 2);
        if (face.lightness() <= 200)
            dark << entry->text().trimmed() + QStringLiteral(": ") + face.name();
    }
    return dark.join(QStringLiteral(", "));
}

// Upright bars of bright colours, none of them dark: a picture for a camera or a video.
QImage colourBars(const QSize &size)
{
    static const QRgb colours[] = {0xffffff, 0xffff00, 0x00ffff, 0x00ff00, 0xff00ff, 0xff0000, 0x4060ff};
    const int n = int(sizeof(colours) / sizeof(colours[0]));
    QImage image(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x) {
        const QRgb c = colours[x * n / size.width()];
        for (int y = 0; y < size.height(); ++y)
            image.setPixel(x, y, c);
    }
    return image;
}

// A point of the button that it leaves unpainted between the strokes of its icon (painted
// pixels on both sides of it, across or up and down), the nearest to the middle of what it
// paints; (-1, -1) when there is none.
QPoint betweenStrokes(QWidget *button)
{
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto painted = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) >= 128; };
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (painted(x, y))
                drawn |= QRect(x, y, 1, 1);
        }
    }
    const auto reaches = [&](int x, int y, int dx, int dy) {
        for (x += dx, y += dy; image.rect().contains(x, y); x += dx, y += dy) {
            if (painted(x, y))
                return true;
        }
        return false;
    };
    QPoint best(-1, -1);
    int bestDistance = INT_MAX;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        for (int x = drawn.left(); x <= drawn.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                continue;
            if (!(reaches(x, y, -1, 0) && reaches(x, y, 1, 0)) && !(reaches(x, y, 0, -1) && reaches(x, y, 0, 1)))
                continue;
            const int distance = (QPoint(x, y) - drawn.center()).manhattanLength();
            if (distance < bestDistance) {
                bestDistance = distance;
                best = QPoint(x, y);
            }
        }
    }
    return best;
}

// Runs open(), which shows a modal window, and checks that window's look from inside its loop.
QString modalLook(const std::function<void()> &open, const QString &name,
                  const std::function<void(QWidget *)> &inspect = nullptr)
{
    QString problems = QStringLiteral("%1: no modal window opened").arg(name);
    whenModal([&](QWidget *w) {
        problems = lookProblems({w}, name);
        if (inspect)
            inspect(w);
        w->close();
    });
    open();
    return problems;
}

QString languageSuffix(bool chinese)
{
    return chinese ? QStringLiteral("cn") : QStringLiteral("en");
}

// A message box as its caller opens it: translation context, title, subject (none for a plain
// box), message, buttons and alignments.
struct Box
{
    const char *name;
    const char *context;
    const char *title;
    const char *subject;
    const char *message;
    const char *ok;
    const char *cancel;
    int primary;
    bool left;
    // Appended to the translated message (a path).
    const char *tail;
};

// Every message box of the program.
const Box kBoxes[] = {
    {"login_before_recording", "StartBar", "Information", "You have not logged in yet",
     "The video recorded after login does not need to be copied and automatically synchronized to \nyour cloud "
     "disk account, you can enjoy online viewing and one-click sharing.",
     "Start Record", "Log in", 1, true, nullptr},
    {"no_microphone", "StartBar", "Information", "Microphone is not connected",
     "Cannot record teaching audio when recording continues", "Continue", nullptr, 0, false, nullptr},
    {"record_done", "ScreenRecordWidget", "Record", "Recording teaching completed", "The video file is saved in:\n",
     "Open folder", "Sure", 1, true, "\r\n/root/Brasko/BraskoSaves/20250314/RecordVideo/20250314093015.mp4"},
    {"record_done_syncing", "ScreenRecordWidget", "Record", "Recording teaching completed, Blackboard is syncing",
     "The video file is saved in:\n", "Open folder", "Sure", 1, true,
     "/root/Brasko/BraskoSaves/20250314/RecordVideo/20250314093015.mp4"},
    {"record_two_hours", "ScreenRecordWidget", "Record", "Recording teaching completed, Please rest properly",
     "The video file is saved in:\n", "Open folder", "Sure", 1, true,
     "/root/Brasko/BraskoSaves/20250314/RecordVideo/20250314093015.mp4"},
    {"microphone_lost", "ScreenRecordWidget", "Error", "Microphone disconnected",
     "Recording video has ended, please check if microphone is connected", "Sure", nullptr, 0, true, nullptr},
    {"delete_page", "BoardView", "Delete Board", "Delete Board", "Are you sure you want to delete this page?", "OK",
     "Cancel", 1, false, nullptr},
    {"keep_one_page", "BoardView", "Delete Board", "Remove board failed", "you must keep a blackboard", "Got it",
     nullptr, 0, false, nullptr},
    {"delete_cloud_page", "BoardListWidget", "Delete Board", "Delete Board",
     "Are you sure you want to delete this page?", "OK", "Cancel", 1, false, nullptr},
    {"end_training_recording", "DemosView", "Information", "End of recording reminder",
     "You are in recording now. Please end recording first", "Cancel", "Stop Recording", 1, false, nullptr},
    {"end_group_recording", "GroupingView", "Information", "End of recording reminder",
     "You are in recording now. Please end recording first", "Cancel", "Stop Recording", 1, false, nullptr},
    {"exit_copy", "DownLoadFileProcessView", "Information", "Exit copy",
     "Exit will not be able to continue transferring files. Are you sure you want to exit?", "Determine", "Cancel", 1,
     false, nullptr},
    {"file_copying", "VideoFileView", "Information", "File copying",
     "There are files being copied, please wait and try again", "Got it", nullptr, 0, false, nullptr},
    {"no_usb", "VideoFileView", "Information", "No USB device",
     "No USB device found, please check if the USB is inserted", "Got it", nullptr, 0, false, nullptr},
    {"stick_full", "VideoFileView", "Information", "Copy failed",
     "U disk is out of memory, please try again after cleaning", "Got it", nullptr, 0, false, nullptr},
    {"nothing_selected", "VideoFileView", "Information", nullptr, "Please select a folder or file", "Got it", nullptr,
     0, false, nullptr},
    {"capture_error", "ScreenRecordWidget", "Error", nullptr,
     "The screen could not be recorded: the X display :0 did not answer (connection refused)", "Sure", nullptr, 0, true,
     nullptr},
};

QString translated(const char *context, const char *text)
{
    return text ? QCoreApplication::translate(context, text) : QString();
}
} // namespace

class TestWindowLook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void startBarWithExpandBar_data();
    void startBarWithExpandBar();
    void deskMenu_data();
    void deskMenu();
    void messageBoxes_data();
    void messageBoxes();
    void countdownAndSavingOverlay_data();
    void countdownAndSavingOverlay();
    void dialogs_data();
    void dialogs();
    void trainingBar_data();
    void trainingBar();
    void recording();
    void boardWindows_data();
    void boardWindows();
    void pictureChooser();
    void choosersAreCentred_data();
    void choosersAreCentred();
    void annotationPenBar();
    void cameraBar();
    void trainingControls();
    void copyProgressBall();
    void tapBetweenStrokes_data();
    void tapBetweenStrokes();
    void compositorKeepsTranslucency();

private:
    void loadLanguage(bool chinese);
    // Shows the start bar on the desk with its expand bar open.
    StartBar *deskStartBar();

    std::unique_ptr<TestAppDir> m_app;
    LocalServerProcess m_web;
    // One main window for the whole run, as the program has: its language changes as the
    // settings dialog changes it.
    std::unique_ptr<MainWidget> m_main;
};

void TestWindowLook::initTestCase()
{
    QVERIFY2(QX11Info::isPlatformX11(), "the test needs the X11 platform");
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\njs.debug=false"));
    Globals::initGlobals();
    qApp->setStyleSheet(programStyleSheet());
    QVERIFY(setDesktopColour(kDesktop));
    QVERIFY2(!CompositingManager::isRunning(), "a compositing manager runs on the test's own X server");
    m_app.reset(new TestAppDir);
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/CloudDiskBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), QStringLiteral("http://127.0.0.1:9"));
    ini.sync();
    // The training button shows on the expand bar.
    Settings settings;
    settings.setAppTraining(true);
    settings.setTrainingIP(QStringLiteral("127.0.0.9"));
    Globals::loadEnglish();
    m_main.reset(new MainWidget);
}

void TestWindowLook::init()
{
    QVERIFY(setDesktopColour(kDesktop));
}

void TestWindowLook::cleanup()
{
    // Nothing of one case stays on the screen for the next.
    m_main->startBar->expandBar->slideTimer->stop();
    m_main->startBar->expandBar->isExpanded = false;
    m_main->boardView->hideAllBars();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            w->hide();
    }
    drawnOnScreen(); // the X server has taken them off the screen
}

void TestWindowLook::cleanupTestCase()
{
    m_main.reset();
    Globals::loadEnglish();
    m_web.stop();
}

void TestWindowLook::loadLanguage(bool chinese)
{
    if (chinese)
        Globals::loadChinese();
    else
        Globals::loadEnglish();
    // The open windows follow (the application's language change runs through the queue).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

StartBar *TestWindowLook::deskStartBar()
{
    StartBar *bar = m_main->startBar;
    bar->show();
    if (!waitUntil([&] { return bar->expandBar->isVisible() && !bar->expandBar->slideTimer->isActive(); }, 5000))
        return nullptr;
    return bar;
}

void TestWindowLook::startBarWithExpandBar_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

void TestWindowLook::startBarWithExpandBar()
{
    QFETCH(bool, chinese);
    loadLanguage(chinese);
    StartBar *startBar = deskStartBar();
    QVERIFY(startBar);
    StartBar &bar = *startBar;
    const QString problems =
        lookProblems({&bar, bar.expandBar}, QStringLiteral("startbar_expanded_") + languageSuffix(chinese));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));

    // The login button beside the start button is the expand bar's, not hidden under the start
    // bar's window: the screen shows the same there as the expand bar paints.
    QToolButton *login = bar.expandBar->toolButtonCloudDisk;
    const QRect onScreen(login->mapToGlobal(QPoint(0, 0)), login->size());
    const QRect covered = onScreen & bar.frameGeometry();
    QVERIFY(!covered.isEmpty());
    const QImage shown = grabScreen(onScreen);
    const QImage painted = bar.expandBar->grab(QRect(login->mapTo(bar.expandBar, QPoint(0, 0)), login->size()))
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    const QRect start(bar.toolButtonDesktopStart->mapToGlobal(QPoint(0, 0)), bar.toolButtonDesktopStart->size());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QPoint global = onScreen.topLeft() + QPoint(x, y);
            // Only where the start disc does not lie.
            const QPoint c = start.center();
            const int dx = global.x() - c.x(), dy = global.y() - c.y();
            if (dx * dx + dy * dy <= (start.width() / 2 + 2) * (start.width() / 2 + 2))
                continue;
            if (!colourNear(shown.pixelColor(x, y), painted.pixelColor(x, y), 40))
                ++differing;
        }
    }
    QVERIFY2(differing < 20, qPrintable(QStringLiteral("%1 pixels of the login button hidden").arg(differing)));
}

void TestWindowLook::deskMenu_data()
{
    startBarWithExpandBar_data();
}

// The start bar's menu (the whiteboard's menu is seen with the board).
void TestWindowLook::deskMenu()
{
    QFETCH(bool, chinese);
    loadLanguage(chinese);
    StartBar *bar = deskStartBar();
    QVERIFY(bar);
    bar->onDesktopStartRButton();
    auto *menu = qobject_cast<MenuWidget *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    const QString problems = lookProblems({menu}, QStringLiteral("menu_desk_") + languageSuffix(chinese));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const QString dark = darkEntries(menu);
    QVERIFY2(dark.isEmpty(), qPrintable(dark));
    menu->close();
}

void TestWindowLook::messageBoxes_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("chinese");
    for (int i = 0; i < int(sizeof(kBoxes) / sizeof(kBoxes[0])); ++i) {
        QTest::addRow("%s en", kBoxes[i].name) << i << false;
        QTest::addRow("%s cn", kBoxes[i].name) << i << true;
    }
}

// Every message box in both languages: whole, its message never cut at its start.
void TestWindowLook::messageBoxes()
{
    QFETCH(int, box);
    QFETCH(bool, chinese);
    loadLanguage(chinese);
    const Box &b = kBoxes[box];
    const QString message = translated(b.context, b.message) + QString::fromUtf8(b.tail ? b.tail : "");
    QString shownMessage;
    bool fits = false;
    const QString problems = modalLook(
        [&] {
            const Qt::Alignment subjectAlign = b.left ? Qt::AlignLeft : Qt::AlignCenter;
            const Qt::Alignment messageAlign = b.left ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignHCenter | Qt::AlignTop;
            if (b.subject)
                MessageBoxCustom::showSubjectMessage(
                    nullptr, translated(b.context, b.title), translated(b.context, b.subject), subjectAlign, message,
                    messageAlign, translated(b.context, b.ok), translated(b.context, b.cancel), b.primary);
            else
                MessageBoxCustom::showMessage(nullptr, translated(b.context, b.title), message,
                                              translated(b.context, b.ok), translated(b.context, b.cancel), b.primary);
        },
        QStringLiteral("box_%1_%2").arg(QLatin1String(b.name), languageSuffix(chinese)),
        [&](QWidget *w) {
            auto *label = w->findChild<QLabel *>(QStringLiteral("label_info"));
            shownMessage = label->text();
            fits = label->heightForWidth(label->width()) <= label->height();
        });
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // The whole message, only its line breaks moved.
    auto letters = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    QCOMPARE(letters(shownMessage), letters(message));
    QVERIFY2(fits, qPrintable(shownMessage));
}

void TestWindowLook::countdownAndSavingOverlay_data()
{
    startBarWithExpandBar_data();
}

void TestWindowLook::countdownAndSavingOverlay()
{
    QFETCH(bool, chinese);
    loadLanguage(chinese);
    QString problems = QStringLiteral("the countdown did not show");
    QTimer::singleShot(300, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ThreeSecCountdown *>(w) && w->isVisible())
                problems = lookProblems({w}, QStringLiteral("countdown_") + languageSuffix(chinese));
        }
    });
    auto *countdown = new ThreeSecCountdown(nullptr);
    countdown->exec();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));

    QPointer<EndRecordLoading> overlay = new EndRecordLoading(nullptr);
    overlay->start();
    problems = lookProblems({overlay.data()}, QStringLiteral("saving_") + languageSuffix(chinese));
    overlay->stop();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestWindowLook::dialogs_data()
{
    startBarWithExpandBar_data();
}

// The settings dialog with its keyboard, the about dialog, the update notice, the copy dialog
// and the cloud-disk window.
void TestWindowLook::dialogs()
{
    QFETCH(bool, chinese);
    loadLanguage(chinese);
    const QString lang = languageSuffix(chinese);
    {
        SettingsDialog settings;
        settings.show();
        QString problems = lookProblems({&settings}, QStringLiteral("settings_") + lang);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        settings.onButtonVirtualKeyboard();
        VirtualKeyBoard *keyboard = shownWindow<VirtualKeyBoard>();
        QVERIFY(keyboard);
        problems = lookProblems({&settings, keyboard}, QStringLiteral("settings_keyboard_") + lang);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    AboutDialog about;
    about.checkUpdateState();
    UpdaterTooltip notice;
    DownLoadFileProcessView copy;
    copy.initView();
    for (const auto &dialog : {std::make_pair(static_cast<QWidget *>(&about), "about_"),
                               std::make_pair(static_cast<QWidget *>(&notice), "update_notice_"),
                               std::make_pair(static_cast<QWidget *>(&copy), "copy_dialog_")}) {
        dialog.first->show();
        const QString problems = lookProblems({dialog.first}, QLatin1String(dialog.second) + lang);
        dialog.first->hide();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    {
        const auto scripts = [this] {
            int n = 0;
            for (const QJsonValue &v : m_web.requestLog())
                n += v.toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1String("/qwebchannel.js"));
            return n;
        };
        const int scriptsBefore = scripts();
        WebEngineView cloudDisk;
        cloudDisk.setLoginSource(1);
        cloudDisk.showCloudDisk();
        QVERIFY(QTest::qWaitForWindowExposed(&cloudDisk, kWorkTimeoutMs));
        // The page has loaded as far as its script (what it shows stands before it); the look
        // is judged on a settled screen.
        QVERIFY(waitUntil([&] { return scripts() > scriptsBefore; }, kWorkTimeoutMs));
        // The engine paints the page after that: it is judged once it shows more than its
        // background (below the window's own buttons) and has stood still a while (a frame
        // caught while the window settles is no page).
        const QRect page = screenArea(&cloudDisk).adjusted(0, 60, 0, 0);
        QImage last;
        QElapsedTimer since;
        const auto paintedAndStill = [&] {
            if (since.isValid() && since.elapsed() < 250)
                return false;
            const QImage now = grabScreen(page);
            const bool still = !oneColour(now) && now == last;
            last = now;
            since.restart();
            return still;
        };
        QVERIFY2(waitUntil(paintedAndStill, kWorkTimeoutMs), "the page was never painted");
        const QString problems = lookProblems({&cloudDisk}, QStringLiteral("clouddisk_") + lang);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
}

void TestWindowLook::trainingBar_data()
{
    startBarWithExpandBar_data();
}

// The training bar over the desktop.
void TestWindowLook::trainingBar()
{
    QFETCH(bool, chinese);
    loadLanguage(chinese);
    const QString lang = languageSuffix(chinese);
    StartBar *bar = deskStartBar();
    QVERIFY(bar);
    bar->onShowTraining();
    QString problems = lookProblems({bar->trainingBar}, QStringLiteral("trainingbar_") + lang);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    bar->trainingBar->closeBar();
}

// A recording of this server's screen: its bar, then the box that tells where the file is
// (one take: the texts of the box in both languages are seen with the other boxes).
void TestWindowLook::recording()
{
    loadLanguage(false);
    StartBar *bar = deskStartBar();
    QVERIFY(bar);
    ScreenRecordWidget *recording = bar->screenRecordWidget;
    recording->showAndStartRecorder();
    QString problems = lookProblems({recording}, QStringLiteral("recordingbar"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY(recording->isRecording());
    // The take has pictures on the disk.
    QVERIFY(waitUntil(
        [this] {
            QDirIterator it(m_app->filePath(QStringLiteral("BraskoSaves")), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                if (it.filePath().contains(QLatin1String("/RecordVideo/")) && it.fileInfo().size() > 0)
                    return true;
            }
            return false;
        },
        kWorkTimeoutMs));
    // Shared with the box's handler, which may come after this function has given up.
    struct Answer
    {
        QString problems = QStringLiteral("no box after the recording");
        QString shown;
        bool answered = false;
    };
    const auto box = std::make_shared<Answer>();
    whenModal([box](QWidget *w) {
        if (!qobject_cast<MessageBoxCustom *>(w))
            return;
        box->problems = lookProblems({w}, QStringLiteral("box_recorded"));
        box->shown = w->findChild<QLabel *>(QStringLiteral("label_info"))->text();
        w->findChild<QPushButton *>(QStringLiteral("btn_cancel"))->click();
        box->answered = true;
    });
    recording->stopRecorder();
    QVERIFY(waitUntil([box] { return box->answered; }, kWorkTimeoutMs));
    QVERIFY2(box->problems.isEmpty(), qPrintable(box->problems));
    // The file's whole path, from its start.
    box->shown.remove(QLatin1Char('\n'));
    QVERIFY2(box->shown.contains(m_app->path() + QStringLiteral("/BraskoSaves/")), qPrintable(box->shown));
}

void TestWindowLook::boardWindows_data()
{
    startBarWithExpandBar_data();
}

// The board's bars over the board (a grid page, so that what a bar would hide shows): where a
// bar is see-through, the board shows.
void TestWindowLook::boardWindows()
{
    QFETCH(bool, chinese);
    loadLanguage(chinese);
    const QString lang = languageSuffix(chinese);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), kWorkTimeoutMs));
    BoardView *board = m_main->boardView;
    board->onStyleGrid();
    board->hideAllBars();
    board->firstBar->hide();
    const QImage boardOnly = settledScreen(QGuiApplication::primaryScreen()->geometry());
    board->setUpFirstBarPos();
    board->firstBar->show();
    board->onStartLClicked();
    QVERIFY(board->secBar->isVisible());
    QString problems =
        lookProblems({board->firstBar, board->secBar}, QStringLiteral("board_bars_") + lang, Look{boardOnly});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // Each bar as its button opens it; the calendar of the local boards, and the width bar of
    // the pen settings.
    const std::pair<std::function<QWidget *()>, const char *> bars[] = {
        {[board] {
             board->onStyle();
             return board->styleBar;
         },
         "board_stylebar_"},
        {[board] {
             board->onPenSettings();
             return board->penSettingsBar;
         },
         "board_pensettings_"},
        {[board] {
             board->showBoardList();
             return board->boardList;
         },
         "board_list_"},
        {[board]() -> QWidget * {
             board->boardList->findChild<QToolButton *>(QStringLiteral("toolButtonLocal"))->click();
             auto *button = board->boardList->findChild<QToolButton *>(QStringLiteral("toolButtonCalendar"));
             if (!waitUntil([button] { return button->isVisible(); }, 5000))
                 return nullptr;
             button->click();
             return shownWindow<BoardListCalendar>();
         },
         "board_calendar_"},
        {[board]() -> QWidget * {
             board->hideAllBars();
             board->onPenSettings();
             board->penSettingsBar->findChild<QToolButton *>(QStringLiteral("toolButtonWidthMore"))->click();
             return shownWindow<PenWidthBar>();
         },
         "board_penwidth_"},
    };
    for (const auto &bar : bars) {
        QWidget *window = bar.first();
        QVERIFY2(window && window->isVisible(), bar.second);
        problems = lookProblems({window}, QLatin1String(bar.second) + lang, Look{boardOnly});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    closeCurrentPopup();
    board->hideAllBars();

    // The main menu: its entries are the menu's light face, not dark bars on the dark board.
    board->onStartRClicked();
    auto *menu = qobject_cast<MenuWidget *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    problems = lookProblems({menu}, QStringLiteral("menu_board_") + lang, Look{boardOnly});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const QString dark = darkEntries(menu);
    QVERIFY2(dark.isEmpty(), qPrintable(dark));
    menu->close();
}

// The picture chooser of the second bar: painted at once, not black.
void TestWindowLook::pictureChooser()
{
    loadLanguage(false);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), kWorkTimeoutMs));
    m_main->boardView->hideAllBars();
    const QImage board = settledScreen(QGuiApplication::primaryScreen()->geometry());
    m_main->boardView->onStartLClicked();
    QString problems = QStringLiteral("no chooser opened");
    whenModal([&](QWidget *w) {
        problems = lookProblems({w}, QStringLiteral("picture_chooser"), Look{board});
        w->close();
    });
    m_main->boardView->onPixmap();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestWindowLook::choosersAreCentred_data()
{
    QTest::addColumn<QString>("chooser");
    QTest::newRow("picture chooser") << "picture";
    QTest::newRow("board file chooser") << "board file";
    QTest::newRow("save folder chooser") << "folder";
    QTest::newRow("pen colour chooser") << "colour";
}

// The choosers stand in the middle of the screen, as the X server places them, as every other
// window of the program does.
void TestWindowLook::choosersAreCentred()
{
    QFETCH(QString, chooser);
    loadLanguage(false);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), kWorkTimeoutMs));
    SettingsDialog settings;
    QRect placed;
    QString name;
    whenModal([&](QWidget *w) {
        name = QString::fromLatin1(w->metaObject()->className());
        XWindowTree x;
        if (waitUntil([&] { return x.isViewable(w); }, 5000))
            placed = x.geometry(w);
        lookProblems({w}, QStringLiteral("chooser_") + QString(chooser).replace(' ', '_'));
        w->close();
    });
    if (chooser == QLatin1String("picture"))
        m_main->boardView->onPixmap();
    else if (chooser == QLatin1String("board file"))
        m_main->boardView->onOpenBoardFile();
    else if (chooser == QLatin1String("folder"))
        settings.onButtonBrowse();
    else
        m_main->boardView->penSettingsBar->onButtonMoreColor();
    QVERIFY2(!placed.isEmpty(), "no chooser shown");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint off = placed.center() - screen.center();
    QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
             qPrintable(QStringLiteral("%1 %2x%3 at %4,%5: %6,%7 off the centre")
                            .arg(name)
                            .arg(placed.width())
                            .arg(placed.height())
                            .arg(placed.x())
                            .arg(placed.y())
                            .arg(off.x())
                            .arg(off.y())));
}

// The annotation's pen bar over the desktop's picture that the annotation shows.
void TestWindowLook::annotationPenBar()
{
    loadLanguage(false);
    m_main->markScreen();
    QVERIFY(waitUntil([this] { return m_main->markOverlay->isVisible(); }, kWorkTimeoutMs));
    QVERIFY(QTest::qWaitForWindowExposed(m_main->markOverlay, kWorkTimeoutMs));
    const QImage annotation = settledScreen(QGuiApplication::primaryScreen()->geometry());
    MarkView *mark = m_main->markView;
    mark->onPenSettingsButton();
    const QString problems =
        lookProblems({mark->penSettingsBar()}, QStringLiteral("mark_pensettings"), Look{annotation});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The camera view's bar over the camera's picture (handed over as the capture thread does).
void TestWindowLook::cameraBar()
{
    loadLanguage(false);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    CameraPlayerView *view = m_main->cameraView;
    m_main->cameraStack->setGeometry(screen);
    m_main->cameraStack->setCurrentWidget(view);
    m_main->cameraStack->show();
    view->cameraScene()->mItem->onUpdateFrame(colourBars(screen.size()));
    QVERIFY(QTest::qWaitForWindowExposed(m_main->cameraStack, kWorkTimeoutMs));
    view->mButtons->hide();
    const QImage picture = settledScreen(screen);
    view->mButtons->show();
    const QString problems = lookProblems({view->mButtons}, QStringLiteral("camera_bar"), Look{picture});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The recording player's full-screen bar and replay button, a live tile's overlay and the
// training pages' tool bar over a video that has played to its end.
void TestWindowLook::trainingControls()
{
    loadLanguage(false);
    const QString clip = m_app->filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  // Bright all over: a black pixel of it is no video.
                  QStringLiteral("testsrc=size=320x180:rate=25:duration=2,"
                                 "lutrgb=r=val/2+96:g=val/2+96:b=val/2+96"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), clip});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString url = QUrl::fromLocalFile(clip).toString();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // The player on a page of the screen's size, as the review pages hold it.
    QWidget page;
    page.setGeometry(screen);
    auto *player = new VLCRecordPlayer(&page);
    player->setGeometry(page.rect());
    connect(player, &VLCRecordPlayer::sig_fullScreen, &page,
            [&page](bool on) { on ? page.showFullScreen() : page.showNormal(); });
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, kWorkTimeoutMs));
    player->setUrl(url);
    QVERIFY(player->play());
    QVERIFY(waitUntil([player] { return player->isEnded(); }, kWorkTimeoutMs));
    player->on_btn_fullscreen_clicked();
    QWidget *bar = player->fullScreenCtrl();
    QWidget *replay = player->replayWindow();
    QVERIFY(waitUntil([&] { return bar->isVisible() && replay->isVisible(); }, kWorkTimeoutMs));
    QVERIFY(QTest::qWaitForWindowExposed(bar, kWorkTimeoutMs));
    // The replay button in the middle of the video, which now has the inline bar's place too.
    QWidget *video = player->videoWidget();
    const QPoint off = replay->geometry().center() - video->mapToGlobal(video->rect().center());
    QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 off").arg(off.x()).arg(off.y())));
    bar->hide();
    replay->hide();
    const QImage ended = settledScreen(screen);
    bar->show();
    replay->show();
    QString problems = lookProblems({bar, replay}, QStringLiteral("player_fullscreen_ended"), Look{ended});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    bar->hide();
    replay->hide();

    // Each row of the tool bar where the pages put it.
    ViewRecordBtnWidget toolBar(&page);
    toolBar.setGeometry(QRect(page.mapToGlobal(QPoint(page.width() - (screen.width() * 95 / 1920 + 401),
                                                      page.height() - (screen.height() * 68 / 1080 + 74))),
                              QSize(401, 74)));
    const std::pair<void (ViewRecordBtnWidget::*)(), const char *> rows[] = {
        {&ViewRecordBtnWidget::showStartRecordPage, "start"}, {&ViewRecordBtnWidget::showRecordingPage, "recording"},
        {&ViewRecordBtnWidget::showCopyPage, "copy"},         {&ViewRecordBtnWidget::showSureCopyPage, "copy_sure"},
        {&ViewRecordBtnWidget::showQuitPage, "quit"},
    };
    for (const auto &row : rows) {
        (toolBar.*row.first)();
        toolBar.show();
        problems =
            lookProblems({&toolBar}, QStringLiteral("training_toolbar_") + QLatin1String(row.second), Look{ended});
        toolBar.hide();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    player->stop();
    page.hide();

    // A live tile of the group practice page with its title, on the same video.
    VLCGroupingPlayer tile(554, 316);
    tile.move(200, 200);
    tile.setChannel(1);
    tile.setTitle(QStringLiteral("Teacher"));
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile, kWorkTimeoutMs));
    tile.open(url, true);
    QVERIFY(tile.play());
    QVERIFY(waitUntil([&] { return !tile.messageLabel()->isVisible(); }, kWorkTimeoutMs));
    QVERIFY(waitUntil([&] { return tile.mediaPlayer()->state() == Vlc::Ended; }, kWorkTimeoutMs));
    tile.overlay()->hide();
    const QImage tileVideo = settledScreen(screen);
    tile.overlay()->show();
    problems = lookProblems({tile.overlay()}, QStringLiteral("live_tile_overlay"), Look{tileVideo});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    tile.stop();
}

// The copy dialog's progress ball over the desktop (its waves stopped, for a still picture).
void TestWindowLook::copyProgressBall()
{
    CircleProgressWidget ball;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ball.setGeometry(int(screen.width() * 0.6828125), int(screen.height() * 0.8694444444444445), 80, 80);
    ball.stop();
    ball.show();
    const QString problems = lookProblems({&ball}, QStringLiteral("copy_ball"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestWindowLook::tapBetweenStrokes_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("second bar: board list") << 0;
    QTest::newRow("pen settings bar: more widths") << 1;
    QTest::newRow("live tile overlay: full screen") << 2;
    QTest::newRow("full-screen player bar: next") << 3;
}

// A real tap (through the X server) where the icon of a bar's button leaves a gap between its
// strokes reaches the button: the bar is not cut to its icons' strokes.
void TestWindowLook::tapBetweenStrokes()
{
    QFETCH(int, button);
    loadLanguage(false);
    BoardView *board = m_main->boardView;
    std::unique_ptr<QWidget> window;
    const std::function<QAbstractButton *()> open[] = {
        [&] {
            m_main->show();
            board->onStartLClicked();
            return board->secBar->findChild<QToolButton *>(QStringLiteral("toolButtonBoardList"));
        },
        [&] {
            m_main->show();
            board->onPenSettings();
            return board->penSettingsBar->findChild<QToolButton *>(QStringLiteral("toolButtonWidthMore"));
        },
        [&] {
            auto *overlay = new VLCGroupingControl;
            window.reset(overlay);
            overlay->setGeometry(300, 300, 546, 417);
            overlay->show();
            return static_cast<QAbstractButton *>(overlay->fullScreenButton());
        },
        [&] {
            auto *bar = new VLCRecordFullScreenCtrl;
            window.reset(bar);
            bar->setGeometry(200, 900, 1500, 87);
            bar->show();
            return bar->findChild<QToolButton *>(QStringLiteral("btn_next"));
        },
    };
    QAbstractButton *target = open[button]();
    QVERIFY(target && target->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(target->window(), kWorkTimeoutMs));
    const QPoint gap = betweenStrokes(target);
    QVERIFY2(gap.x() >= 0, "the icon leaves no gap between its strokes");
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    const QPoint at = target->mapToGlobal(gap);
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY2(waitUntil([&] { return clicked.size() == 1; }, kWorkTimeoutMs),
             qPrintable(QStringLiteral("the tap at %1,%2 did not reach the button").arg(at.x()).arg(at.y())));
}

// With a compositing manager the windows keep their translucent look (no cut-out shape).
void TestWindowLook::compositorKeepsTranslucency()
{
    Display *other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(other, "_NET_WM_CM_S0", False);
    XSetSelectionOwner(other, selection, owner, CurrentTime);
    XSync(other, False);
    const bool seen = waitUntil([] { return CompositingManager::isRunning(); }, 5000);
    ExpandBar composited;
    FirstBar compositedIcons;
    // The other see-through bars and controls of the board, the player and the copy dialog.
    std::vector<std::unique_ptr<QWidget>> others;
    others.emplace_back(new SecBar);
    others.emplace_back(new PenSettingsBar);
    others.emplace_back(new VLCRecordFullScreenCtrl);
    others.emplace_back(new VLCGroupingControl);
    others.emplace_back(new CircleProgressWidget);
    VLCRecordPlayer player;
    XSetSelectionOwner(other, selection, None, CurrentTime);
    XDestroyWindow(other, owner);
    XCloseDisplay(other);
    QVERIFY2(seen, "the compositing manager was not seen");
    QVERIFY(composited.testAttribute(Qt::WA_TranslucentBackground));
    composited.show();
    QVERIFY(QTest::qWaitForWindowExposed(&composited, kWorkTimeoutMs));
    QVERIFY(composited.mask().isEmpty());
    // An icon-only bar: its buttons alone show; the face is for a plain X server.
    const QPoint margin(compositedIcons.width() / 2, 1);
    QVERIFY(compositedIcons.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!WindowLook::paintedRegion(&compositedIcons).contains(margin));
    compositedIcons.show();
    QVERIFY(QTest::qWaitForWindowExposed(&compositedIcons, kWorkTimeoutMs));
    QVERIFY(compositedIcons.mask().isEmpty());
    for (const auto &w : others)
        QVERIFY2(w->testAttribute(Qt::WA_TranslucentBackground), w->metaObject()->className());
    QWidget *replay = player.replayWindow();
    QVERIFY(replay->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(replay->mask().contains(QPoint(50, 50)) && !replay->mask().contains(QPoint(2, 2)));

    QVERIFY(waitUntil([] { return !CompositingManager::isRunning(); }, kWorkTimeoutMs));
    ExpandBar plain;
    QVERIFY(!plain.testAttribute(Qt::WA_TranslucentBackground));
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain, kWorkTimeoutMs));
    QVERIFY(!plain.mask().isEmpty());
    QVERIFY(plain.mask() != QRegion(plain.rect()));
    FirstBar plainIcons;
    plainIcons.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plainIcons, kWorkTimeoutMs));
    QVERIFY(plainIcons.mask().contains(margin));
    QVERIFY(!plainIcons.mask().contains(QPoint(0, 0)));
}

int main(int argc, char **argv)
{
    // An X server of the test's own: its desktop colour and windows are nobody else's.
    XvfbProcess xvfb;
    if (!xvfb.start(QStringLiteral("1920x1080x24"))) {
        fprintf(stderr, "FAIL: no X server (Xvfb) started\n");
        return 1;
    }
    qputenv("DISPLAY", xvfb.displayName().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    BrowserEngineSetup engine;
    int status = 0;
    {
        SingleInstanceApplication app(argc, argv);
        TestWindowLook test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "test_windowlook.moc"
