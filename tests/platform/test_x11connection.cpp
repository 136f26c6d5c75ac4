#include "X11Connection.h"

#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The host's own handler: counts the errors that reach it, per display.
std::mutex g_seenMutex;
QHash<Display *, int> g_seen;

int countError(Display *display, XErrorEvent *)
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    ++g_seen[display];
    return 0;
}

int seen(Display *display)
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    return g_seen.value(display);
}

// A window that was there and is gone: what a walk of other programs' windows meets.
Window goneWindow(Display *display)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, window);
    XSync(display, False);
    return window;
}

// Asks the server about the window; false when it answered with an error.
bool readProperty(Display *display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status =
        XGetWindowProperty(display, window, XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status == Success;
}

} // namespace

class TestX11Connection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void trapsEndingInAnyOrderKeepTheirDisplays();
    void trapsOnManyThreads();
};

void TestX11Connection::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "no X display: the test script starts one");
    XSetErrorHandler(countError);
}

// A display closed by one test may come back at the same address in the next.
void TestX11Connection::init()
{
    std::lock_guard<std::mutex> lock(g_seenMutex);
    g_seen.clear();
}

// A trap ignores errors on its own display only, and only while it lives; traps that end out of
// order (on two threads) leave the other trap's display ignored. When the last ends, the host's
// handler is back in place (a plug-in may be unloaded after).
void TestX11Connection::trapsEndingInAnyOrderKeepTheirDisplays()
{
    X11Connection a, b;
    QVERIFY(a.display() && b.display());
    const Window gone = goneWindow(a.display());

    auto trapA = std::make_unique<X11Connection::ErrorTrap>(a.display());
    auto trapB = std::make_unique<X11Connection::ErrorTrap>(b.display());
    trapA.reset();
    QVERIFY(!readProperty(b.display(), gone));
    QCOMPARE(seen(b.display()), 0);
    QVERIFY(!readProperty(a.display(), gone));
    QCOMPARE(seen(a.display()), 1);

    trapB.reset();
    QVERIFY(!readProperty(b.display(), gone));
    QCOMPARE(seen(b.display()), 1);

    // An error sent just before a trap ends is still the trap's.
    X11Connection::ErrorTrap *last = new X11Connection::ErrorTrap(a.display());
    XDeleteProperty(a.display(), gone, XA_WM_NAME); // no answer: its error comes with the next sync
    delete last;
    XSync(a.display(), False);
    QCOMPARE(seen(a.display()), 1);
    QVERIFY(XSetErrorHandler(countError) == countError);
}

// Threads walking windows that vanish, each with traps on its own connection, never let an error
// through to the host.
void TestX11Connection::trapsOnManyThreads()
{
    const int kThreads = 4;
    const int kRounds = 200;
    std::vector<std::unique_ptr<X11Connection>> connections;
    for (int i = 0; i < kThreads; ++i) {
        connections.emplace_back(new X11Connection);
        QVERIFY(connections.back()->display());
    }
    const Window gone = goneWindow(connections.front()->display());
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        Display *display = connections[size_t(i)]->display();
        threads.emplace_back([display, gone, &answered] {
            for (int round = 0; round < kRounds; ++round) {
                X11Connection::ErrorTrap trap(display);
                if (readProperty(display, gone))
                    ++answered;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(answered.load(), 0);
    for (const auto &connection : connections)
        QCOMPARE(seen(connection->display()), 0);
    QVERIFY(XSetErrorHandler(countError) == countError);
}

QTEST_GUILESS_MAIN(TestX11Connection)
#include "test_x11connection.moc"
