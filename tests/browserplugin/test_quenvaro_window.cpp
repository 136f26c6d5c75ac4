#include "QuenvaroPage.h"
#include "TestSupport.h"
#include "X11Connection.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

const QRgb kBarFill = qRgb(0x06, 0xb0, 0x25);
const QRgb kBarTrough = qRgb(0xe6, 0xe6, 0xe6);

// The test's own connection to a display. Other tests share the display: a window of theirs may
// go while it is read, and that error is ignored.
class XDisplay
{
public:
    explicit XDisplay(const QByteArray &name)
        : m_display(XOpenDisplay(name.constData()))
        , m_trap(new X11Connection::ErrorTrap(m_display))
    {}
    ~XDisplay()
    {
        m_trap.reset();
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display *get() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }

    // This process's first window below the root whose class is the one named (the window
    // manager's frames are searched too): other tests share the display.
    Window byClass(const char *name, Window from = 0) const
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(m_display, from ? from : root(), &rootReturn, &parent, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XClassHint hint = {};
            if (XGetClassHint(m_display, children[i], &hint)) {
                const bool ours = property(children[i], "_NET_WM_PID", XA_CARDINAL) == unsigned(getpid());
                found = ours && hint.res_class && qstrcmp(hint.res_class, name) == 0 ? children[i] : 0;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (!found)
                found = byClass(name, children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }
    bool viewable(Window window) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }
    QRect geometry(Window window) const
    {
        XWindowAttributes attributes;
        Window child = 0;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(m_display, window, &attributes) ||
            !XTranslateCoordinates(m_display, window, root(), 0, 0, &x, &y, &child))
            return {};
        return QRect(x, y, attributes.width, attributes.height);
    }
    QSize screen() const
    {
        return QSize(DisplayWidth(m_display, DefaultScreen(m_display)),
                     DisplayHeight(m_display, DefaultScreen(m_display)));
    }
    unsigned long property(Window window, const char *name, Atom type) const
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1, False, type, &actual,
                               &format, &count, &after, &data) == Success &&
            data && count == 1 && format == 32)
            value = *reinterpret_cast<unsigned long *>(data);
        if (data)
            XFree(data);
        return value;
    }
    Window activeWindow() const { return Window(property(root(), "_NET_ACTIVE_WINDOW", XA_WINDOW)); }
    long wmState(Window window) const
    {
        const Atom state = XInternAtom(m_display, "WM_STATE", False);
        return long(property(window, "WM_STATE", state));
    }
    void activate(Window window) const
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        XSendEvent(m_display, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
    }
    // The window's own contents, whatever other windows of the shared display cover it: it is kept
    // off screen (Composite) from before it is shown.
    void keepContents(Window window) const
    {
        XCompositeRedirectWindow(m_display, window, CompositeRedirectAutomatic);
        XSync(m_display, False);
    }
    QImage contents(Window window) const
    {
        XSync(m_display, False);
        const QRect rect = geometry(window);
        const Pixmap pixmap = XCompositeNameWindowPixmap(m_display, window);
        XImage *image =
            XGetImage(m_display, pixmap, 0, 0, unsigned(rect.width()), unsigned(rect.height()), AllPlanes, ZPixmap);
        QImage picture;
        if (image) {
            picture = QImage(rect.width(), rect.height(), QImage::Format_RGB32);
            for (int y = 0; y < rect.height(); ++y) {
                for (int x = 0; x < rect.width(); ++x)
                    picture.setPixel(x, y, QRgb(XGetPixel(image, x, y) | 0xff000000u));
            }
            XDestroyImage(image);
        }
        XFreePixmap(m_display, pixmap);
        return picture;
    }

private:
    Display *m_display;
    std::unique_ptr<X11Connection::ErrorTrap> m_trap;
};

// What a picture of the run window shows: the progress bar's inner row (filled and trough
// lengths, its first column and its rows) and the status text's extent above it.
struct DialogPicture
{
    int barTop = -1, barBottom = -1, barLeft = -1;
    int filled = 0, trough = 0;
    int textLeft = -1, textRight = -1;

    explicit DialogPicture(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y) {
            int fill = 0, empty = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y) | 0xff000000u;
                if (pixel == kBarFill || pixel == kBarTrough) {
                    (pixel == kBarFill ? fill : empty)++;
                    if (barLeft < 0 || x < barLeft)
                        barLeft = x;
                }
            }
            if (fill + empty > image.width() / 2) {
                if (barTop < 0) {
                    barTop = y;
                    filled = fill;
                    trough = empty;
                }
                barBottom = y;
            }
        }
        for (int y = 0; y < (barTop < 0 ? image.height() : barTop); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 96) {
                    textLeft = textLeft < 0 ? x : qMin(textLeft, x);
                    textRight = qMax(textRight, x);
                }
            }
        }
    }
    double fraction() const { return filled + trough ? double(filled) / (filled + trough) : -1; }
    int textWidth() const { return textLeft < 0 ? 0 : textRight - textLeft + 1; }
};

bool keepPicture(const QImage &image, const QString &name)
{
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    return QDir().mkpath(dir) && image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestQuenvaroWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void onScreenWhileDownloading();
    void statusTextsAfterAFailedInstall();
    void withoutDisplayTheWorkGoesOn();
    void endedByKeyOrWindowManager_data();
    void endedByKeyOrWindowManager();
    void runningClientUnderAWindowManager_data();
    void runningClientUnderAWindowManager();

private:
    // Runs the stand-in client as a program of that name; its window's id when it made one.
    Window startRunningClient(const QString &exeName, bool withWindow);
    // Pumps the plug-in's thread until the dialog shows a picture that satisfies done.
    bool waitForPicture(const XDisplay &display, Window dialog, const std::function<bool(const QImage &)> &done,
                        QImage *picture);

    QuenvaroPage m_page;
    QByteArray m_display;
    std::unique_ptr<QProcess> m_running;
};

void TestQuenvaroWindow::initTestCase()
{
    m_display = qgetenv("DISPLAY");
    QVERIFY2(!m_display.isEmpty(), "no X display: the test script starts one");
    QVERIFY(m_page.makeKeys());
}

void TestQuenvaroWindow::init()
{
    QVERIFY(m_page.open());
}

void TestQuenvaroWindow::cleanup()
{
    m_page.close();
    if (m_running) {
        m_running->kill();
        m_running->waitForFinished(5000);
        m_running.reset();
    }
    qputenv("DISPLAY", m_display);
}

bool TestQuenvaroWindow::waitForPicture(const XDisplay &display, Window dialog,
                                        const std::function<bool(const QImage &)> &done, QImage *picture)
{
    return m_page.pumpUntil(
        [&] {
            if (!display.viewable(dialog))
                return false;
            *picture = display.contents(dialog);
            return !picture->isNull() && done(*picture);
        },
        10000);
}

void TestQuenvaroWindow::onScreenWhileDownloading()
{
    XDisplay display(m_display);
    QVERIFY(display.get());
    // Half of the installer comes at once, the rest a byte at a time.
    QCOMPARE(m_page.run2(m_page.url("/half"), "Mevolan", "Mevolan", ""), S_OK);
    const Window dialog = display.byClass("Quenvaro");
    QVERIFY(dialog);
    display.keepContents(dialog);
    QImage picture;
    QVERIFY(waitForPicture(
        display, dialog, [](const QImage &image) { return DialogPicture(image).fraction() > 0.3; }, &picture));
    QVERIFY(keepPicture(picture, "quenvaro_run_window_downloading"));
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0"}));

    // Template 109's proportions (191 x 35 units; the bar at 7, 21, 177 x 7), centred on the screen.
    const QRect rect = display.geometry(dialog);
    const QSize screen = display.screen();
    QVERIFY2(qAbs(rect.center().x() - screen.width() / 2) <= 1 && qAbs(rect.center().y() - screen.height() / 2) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    QVERIFY2(rect.width() >= 250 && rect.width() <= 450 && rect.height() >= 40 && rect.height() <= 90,
             qPrintable(QStringLiteral("%1x%2").arg(rect.width()).arg(rect.height())));
    const DialogPicture seen(picture);
    const double unitX = rect.width() / 191.0;
    const double unitY = rect.height() / 35.0;
    QVERIFY2(qAbs(seen.barLeft - 7 * unitX) <= 2 && qAbs(seen.filled + seen.trough + 2 - 177 * unitX) <= 3,
             qPrintable(QStringLiteral("bar from %1, %2 wide").arg(seen.barLeft).arg(seen.filled + seen.trough)));
    QVERIFY2(qAbs(seen.barTop - 1 - 21 * unitY) <= 2 && qAbs(seen.barBottom + 2 - seen.barTop - 7 * unitY) <= 2,
             qPrintable(QStringLiteral("bar rows %1 to %2").arg(seen.barTop).arg(seen.barBottom)));
    // Half of the bytes: half of the bar; "Download App..." starts at the text's place.
    QVERIFY2(seen.fraction() > 0.45 && seen.fraction() < 0.6, qPrintable(QString::number(seen.fraction())));
    QVERIFY2(qAbs(seen.textLeft - 7 * unitX) <= 2 && seen.textWidth() > 60,
             qPrintable(QStringLiteral("text from %1, %2 wide").arg(seen.textLeft).arg(seen.textWidth())));
}

void TestQuenvaroWindow::statusTextsAfterAFailedInstall()
{
    XDisplay display(m_display);
    QVERIFY(display.get());
    // A call without a product only shows the window: its first text and an empty bar.
    QCOMPARE(m_page.run2({}, "Mevolan", QString(), "", true), S_OK);
    const Window dialog = display.byClass("Quenvaro");
    QVERIFY(dialog);
    display.keepContents(dialog);
    // Until painted the window shows its plain face.
    QImage first;
    QVERIFY(waitForPicture(
        display, dialog, [](const QImage &image) { return DialogPicture(image).trough > 0; }, &first));
    QVERIFY(keepPicture(first, "quenvaro_run_window_initial"));
    const DialogPicture initial(first);
    QCOMPARE(initial.filled, 0);
    QVERIFY2(initial.textWidth() > 10 && initial.textWidth() < 40, qPrintable(QString::number(initial.textWidth())));
    QVERIFY(m_page.events().isEmpty());

    // The installer comes whole but unsigned: the window hides after the download, and its text
    // becomes "Install App Fail.".
    m_page.server().serve("setup.exe", m_page.installer().toStdString());
    QCOMPARE(m_page.run2(m_page.url("/files/setup.exe"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().contains("2,-100"); }, kWorkTimeoutMs));
    m_page.pumpUntil(nullptr, 200);
    QVERIFY(!display.viewable(dialog));
    // The page shows the control's window again.
    QCOMPARE(m_page.run2({}, "Mevolan", QString(), "", true), S_OK);
    QImage failed;
    QVERIFY(waitForPicture(
        display, dialog,
        [](const QImage &image) {
            const DialogPicture seen(image);
            return seen.trough + seen.filled > 0;
        },
        &failed));
    QVERIFY(keepPicture(failed, "quenvaro_run_window_install_fail"));
    const DialogPicture after(failed);
    QVERIFY2(after.fraction() > 0.99, qPrintable(QString::number(after.fraction())));
    QVERIFY2(after.textWidth() > 60, qPrintable(QString::number(after.textWidth())));
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0", "1,1", "2,0", "2,-100"}));
}

void TestQuenvaroWindow::withoutDisplayTheWorkGoesOn()
{
    m_page.close();
    QVERIFY(m_page.open(true));
    qunsetenv("DISPLAY");
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    QCOMPARE(m_page.run2(m_page.url("/missing"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= 6; }, kWorkTimeoutMs));
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,-1", "4,0", "3,0", "1,0", "1,-404"}));
    const QStringList log = m_page.debugLog();
    QCOMPARE(log.count("CHzRunWndEx::Create: no X display, the run window is not shown."), 1);
    QVERIFY(log.contains("Download App Fail."));
}

void TestQuenvaroWindow::endedByKeyOrWindowManager_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Return") << "Return";
    QTest::newRow("window manager's close") << "close";
}

void TestQuenvaroWindow::endedByKeyOrWindowManager()
{
    QFETCH(QString, how);
    const QByteArray managed = qgetenv("BRASKO_WM_DISPLAY");
    QVERIFY2(!managed.isEmpty(), "no display with a window manager: the test script starts one "
                                 "(brasko_start_wm_display in scripts/test-env.sh)");
    qputenv("DISPLAY", managed);
    XDisplay display(managed);
    QVERIFY(display.get());
    QCOMPARE(m_page.run2(m_page.url("/slow"), "Mevolan", "Mevolan", ""), S_OK);
    const Window dialog = display.byClass("Quenvaro");
    QVERIFY(dialog);
    QVERIFY(m_page.pumpUntil([&] { return display.viewable(dialog); }, kWorkTimeoutMs));
    if (how == "close") {
        // What a window manager sends when its close is chosen.
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = dialog;
        event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
        XSendEvent(display.get(), dialog, False, NoEventMask, &event);
        XFlush(display.get());
    } else {
        // A real key press through the X server, to the dialog holding the focus.
        QVERIFY(runXdotool({"windowactivate", "--sync", QString::number(dialog)}));
        QVERIFY(runXdotool({"key", how}));
    }
    QVERIFY(m_page.pumpUntil([&] { return !display.viewable(dialog); }, kWorkTimeoutMs));
    // Ending the dialog only hides it: the download goes on, and the control stays busy.
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    m_page.pumpUntil(nullptr, 300);
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0"}));
    QVERIFY(!display.viewable(dialog));
}

void TestQuenvaroWindow::runningClientUnderAWindowManager_data()
{
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("ownList");
    // Found by its exact name in the machine's process list: brought forward, not started again.
    QTest::newRow("running") << "Mevolan.exe" << true << QStringList{"3,1", "5,0"} << false << false;
    // A name that differs in letter case is another program: the client is started. The plug-in is
    // handed a process list holding only the test's client, as any other program of that name
    // running on the machine would be found too.
    QTest::newRow("other letter case") << "mevolan.exe" << true << QStringList{"3,1", "5,0", "0,100"} << true
                                       << true;
    // Running without a window: nothing to bring forward, and the log says so.
    QTest::newRow("no window") << "Mevolan.exe" << false << QStringList{"3,1", "5,0"} << false << false;
}

Window TestQuenvaroWindow::startRunningClient(const QString &exeName, bool withWindow)
{
    const QString program = m_page.path("running/" + exeName);
    if (!QDir().mkpath(m_page.path("running")) || !QFile::copy(CLIENT_FIXTURE, program))
        return 0;
    m_running = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLocal8Bit(qgetenv("DISPLAY")));
    m_running->setProcessEnvironment(environment);
    m_running->start(program, withWindow ? QStringList{"--window", "Mevolan"} : QStringList{"--wait"});
    if (!m_running->waitForStarted(5000))
        return 0;
    if (!m_running->waitForReadyRead(10000))
        return 0;
    const QList<QByteArray> words = m_running->readLine().trimmed().split(' ');
    return words.size() == 2 && words[0] == "WINDOW" ? Window(words[1].toULong()) : Window(withWindow ? 0 : 1);
}

void TestQuenvaroWindow::runningClientUnderAWindowManager()
{
    QFETCH(QString, exeName);
    QFETCH(bool, withWindow);
    QFETCH(QStringList, events);
    QFETCH(bool, started);
    QFETCH(bool, ownList);
    const QByteArray managed = qgetenv("BRASKO_WM_DISPLAY");
    QVERIFY2(!managed.isEmpty(), "no display with a window manager: the test script starts one "
                                 "(brasko_start_wm_display in scripts/test-env.sh)");
    qputenv("DISPLAY", managed);
    m_page.close();
    QVERIFY(m_page.open(true));
    QuenvaroPage::setText(HKEY_CURRENT_USER, u"SOFTWARE\\Mevolan\\Mevolan", u"FilePath", m_page.client());
    XDisplay display(managed);
    QVERIFY(display.get());
    QVERIFY2(display.property(display.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW), "no window manager runs");

    const Window client = startRunningClient(exeName, withWindow);
    QVERIFY(client);
    QTemporaryDir processes;
    if (ownList) {
        const QString pid = QString::number(m_running->processId());
        QVERIFY(QFile::link(QStringLiteral("/proc/") + pid, QDir(processes.path()).filePath(pid)));
        qputenv("BRASKO_PROC_DIR", QFile::encodeName(processes.path()));
    }
    const auto machineList = qScopeGuard([] { qunsetenv("BRASKO_PROC_DIR"); });
    Window other = 0;
    if (withWindow) {
        // The client's window is iconified and another window is the active one.
        other = XCreateSimpleWindow(display.get(), display.root(), 50, 50, 300, 200, 0, 0, 0);
        XStoreName(display.get(), other, "Other");
        XMapWindow(display.get(), other);
        XFlush(display.get());
        QVERIFY(waitUntil([&] { return display.viewable(other); }, kWorkTimeoutMs));
        XIconifyWindow(display.get(), client, DefaultScreen(display.get()));
        XFlush(display.get());
        QVERIFY(waitUntil([&] { return display.wmState(client) == IconicState; }, kWorkTimeoutMs));
        display.activate(other);
        QVERIFY(waitUntil([&] { return display.activeWindow() == other; }, kWorkTimeoutMs));
    }

    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    if (started) {
        QTRY_COMPARE(m_page.argvOf("client.argv"), QStringList({"--"}));
    } else if (withWindow) {
        QVERIFY2(m_page.pumpUntil([&] { return display.activeWindow() == client; }, kWorkTimeoutMs),
                 qPrintable(QStringLiteral("active: %1, client: %2").arg(display.activeWindow()).arg(client)));
        QCOMPARE(display.wmState(client), long(NormalState));
        QVERIFY(display.viewable(client));
    } else {
        m_page.pumpUntil(nullptr, 300);
        QVERIFY(m_page.debugLog().contains("LaunchClient: Mevolan.exe runs, but no window titled Mevolan was found."));
    }
    QCOMPARE(m_page.events(), events);
    if (!started)
        QVERIFY(!QFile::exists(m_page.path("client.argv")));
    if (other)
        XDestroyWindow(display.get(), other);
}

QTEST_GUILESS_MAIN(TestQuenvaroWindow)
#include "test_quenvaro_window.moc"
