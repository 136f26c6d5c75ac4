#include "HqHttpDownloadManager.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "ThreadMessageLoop.h"
#include "WideString.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A manager that records its notifications: "C<status>/<length>", "D<bytes>", "F<read result>".
class RecordingManager : public HqHttpDownloadManager
{
public:
    void OnConnected(HqHttpDownload *d) override
    {
        events.push_back(QStringLiteral("C%1/%2").arg(d->GetResponse().statusCode).arg(d->GetResponse().contentLength));
    }
    void OnData(HqHttpDownload *d) override
    {
        const std::vector<char> bytes = d->TakeReceivedData();
        received.append(bytes.data(), int(bytes.size()));
        if (!bytes.empty())
            events.push_back(QStringLiteral("D"));
    }
    void OnFinished(HqHttpDownload *d) override
    {
        events.push_back(QStringLiteral("F%1").arg(d->GetReadResult()));
        finished = true;
    }
    void OnMessage(int type, int id) override
    {
        messages.push_back(QStringLiteral("%1:%2").arg(type).arg(id));
        HqHttpDownloadManager::OnMessage(type, id);
    }

    QStringList events;
    QStringList messages;
    QByteArray received;
    bool finished = false;
};

DownloadRequestInfo request(const std::string &url)
{
    DownloadRequestInfo info;
    info.url = utf8ToWide(url);
    info.extraHeaders = u"Accept: */*\r\n\r\n";
    return info;
}

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    return ThreadMessageLoop::current()->pumpUntil(done, ms);
}

int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// An interleaving of the owner's finish tick with the end of the read thread, set up through the
// linker (--wrap, see CMakeLists.txt): while armed, the read that reports the end of the data is
// held back until the owner is inside its data post, and that post goes on only once the read
// thread has ended. So the thread ends between the tick's start and its check for the end.
struct EndOfDataInterleaving
{
    std::mutex mutex;
    std::condition_variable wake;
    bool armed = false;
    bool tickInPost = false;
    bool endReturned = false;
} g_interleave;

// While armed, the connect thread pauses on its way into the open (its handle in hand) until the
// owner has begun to destroy the download, and a little longer. Relaxed flags: the pause itself
// must not order the thread's steps before the owner's.
struct ConnectPause
{
    std::atomic<bool> armed{false};
    std::atomic<bool> destroying{false};
} g_connectPause;

} // namespace

extern "C" {
HINTERNET __real__Z16InternetOpenUrlWPvPKDsS1_jjm(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD length,
                                                 DWORD flags, DWORD_PTR context);
BOOL __real__Z16InternetReadFilePvS_jPj(HINTERNET request, void *buffer, DWORD toRead, DWORD *read);
void __real__ZN22HvDownloadMessageQueue4PostEii(HvDownloadMessageQueue *queue, int type, int id);

HINTERNET __wrap__Z16InternetOpenUrlWPvPKDsS1_jjm(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD length,
                                                 DWORD flags, DWORD_PTR context)
{
    if (g_connectPause.armed.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 1000 && !g_connectPause.destroying.load(std::memory_order_relaxed); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return __real__Z16InternetOpenUrlWPvPKDsS1_jjm(internet, url, headers, length, flags, context);
}

BOOL __wrap__Z16InternetReadFilePvS_jPj(HINTERNET request, void *buffer, DWORD toRead, DWORD *read)
{
    const BOOL result = __real__Z16InternetReadFilePvS_jPj(request, buffer, toRead, read);
    std::unique_lock<std::mutex> lock(g_interleave.mutex);
    if (g_interleave.armed && result && *read == 0) {
        g_interleave.wake.wait_for(lock, std::chrono::seconds(5), [] { return g_interleave.tickInPost; });
        g_interleave.endReturned = true;
        g_interleave.wake.notify_all();
    }
    return result;
}

void __wrap__ZN22HvDownloadMessageQueue4PostEii(HvDownloadMessageQueue *queue, int type, int id)
{
    std::unique_lock<std::mutex> lock(g_interleave.mutex);
    if (g_interleave.armed && type == HvDownloadMessageQueue::Data && !g_interleave.tickInPost) {
        g_interleave.tickInPost = true;
        g_interleave.wake.notify_all();
        g_interleave.wake.wait_for(lock, std::chrono::seconds(5), [] { return g_interleave.endReturned; });
        lock.unlock();
        // The thread stores its result and its end right after the read returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
        lock.unlock();
    }
    __real__ZN22HvDownloadMessageQueue4PostEii(queue, type, id);
}
}

class TestDownloadEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        SetNetworkAliveProbe([] { return true; });
    }
    void cleanup() { SetNetworkAliveProbe(nullptr); }
    void responses_data();
    void responses();
    void rangeAndAgentReachTheServer();
    void bufferGrowsInBlockSteps();
    void destructionDuringSlowBodyIsPrompt();
    void destructionDuringNetworkWaitIsPrompt();
    void destructionWhileConnectingIsPrompt();
    void destructionAsTheConnectStarts();
    void readResultIsTheEndedThreads();
    void redirectHops_data();
    void redirectHops();
    void sizeCap_data();
    void sizeCap();
    void waitsForTheNetwork();
    void postsWithin50msDispatchOnceInOrder();
    void killedTimerAndRemovedDownloadCallNothing();
};

void TestDownloadEngine::responses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("connected");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("finished");
    QTest::newRow("200") << "/ok"
                         << "C200/1000" << 1000 << "F1";
    QTest::newRow("206") << "/partial"
                         << "C206/1000" << 1000 << "F1";
    QTest::newRow("403") << "/forbidden"
                         << "C403/2" << 2 << "F1";
    QTest::newRow("404") << "/missing"
                         << "C404/2" << 2 << "F1";
    QTest::newRow("500") << "/error"
                         << "C500/2" << 2 << "F1";
    QTest::newRow("no length") << "/nolength"
                               << "C200/0" << 1000 << "F1";
    QTest::newRow("dropped") << "/drop"
                             << "C200/100000" << 1000 << "F0";
    QTest::newRow("redirect followed") << "/redirect"
                                       << "C200/1000" << 1000 << "F1";
    QTest::newRow("closed port") << "closed"
                                 << "C0/0" << 0 << "F0";
}

void TestDownloadEngine::responses()
{
    QFETCH(QString, path);
    QFETCH(QString, connected);
    QFETCH(int, bytes);
    QFETCH(QString, finished);
    TestHttpServer server;
    const std::string url = path == QLatin1String("closed")
                                ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/x"
                                : "http://127.0.0.1:" + std::to_string(server.port()) + path.toStdString();
    RecordingManager manager;
    const int id = manager.AddTask(request(url));
    QCOMPARE(id, 1);
    QVERIFY(pumpUntil([&] { return manager.finished; }, kWorkTimeoutMs));
    QCOMPARE(manager.events.first(), connected);
    QCOMPARE(manager.events.last(), finished);
    QCOMPARE(manager.received.size(), bytes);
    // Connected first, data each second, finished last, and the download is gone afterwards.
    QCOMPARE(manager.messages.first(), QStringLiteral("0:1"));
    QCOMPARE(manager.messages.last(), QStringLiteral("2:1"));
    QCOMPARE(manager.messages.at(manager.messages.size() - 2), QStringLiteral("1:1"));
    QCOMPARE(manager.GetCount(), 0);
}

void TestDownloadEngine::rangeAndAgentReachTheServer()
{
    TestHttpServer server;
    RecordingManager manager;
    DownloadRequestInfo info = request("http://127.0.0.1:" + std::to_string(server.port()) + "/ok");
    info.resumeOffset = 1000;
    manager.AddTask(info);
    QVERIFY(pumpUntil([&] { return manager.finished; }, kWorkTimeoutMs));
    const httplib::Headers headers = server.lastHeaders("/ok");
    QCOMPARE(QString::fromStdString(headers.find("Range")->second), QStringLiteral("bytes=1000-"));
    QCOMPARE(utf8ToWide(headers.find("User-Agent")->second), DownloadRequestInfo::browserUserAgent());
    QCOMPARE(QString::fromStdString(headers.find("Accept")->second), QStringLiteral("*/*"));
}

void TestDownloadEngine::bufferGrowsInBlockSteps()
{
    TestHttpServer server;
    const std::string bytes = pattern(3 * 0x20000 + 12345);
    server.setBody(bytes);
    // The owner does not drain: the block must grow by whole steps and keep every byte.
    class Holding : public RecordingManager
    {
    public:
        void OnData(HqHttpDownload *d) override { capacity = d->ReceiveCapacity(); }
        void OnFinished(HqHttpDownload *d) override
        {
            capacity = d->ReceiveCapacity();
            RecordingManager::OnData(d);
            finished = true;
        }
        size_t capacity = 0;
    } manager;
    manager.AddTask(request("http://127.0.0.1:" + std::to_string(server.port()) + "/ok"));
    QVERIFY(pumpUntil([&] { return manager.finished; }, kWorkTimeoutMs));
    QCOMPARE(manager.capacity % 0x20000, size_t(0));
    QVERIFY(manager.capacity >= bytes.size());
    QVERIFY(manager.received == QByteArray(bytes.data(), int(bytes.size())));
}

void TestDownloadEngine::destructionDuringSlowBodyIsPrompt()
{
    TestHttpServer server;
    auto *manager = new RecordingManager;
    manager->AddTask(request("http://127.0.0.1:" + std::to_string(server.port()) + "/slow"));
    QVERIFY(pumpUntil([&] { return !manager->events.isEmpty(); }, kWorkTimeoutMs));
    pumpUntil(nullptr, 1200);
    QElapsedTimer clock;
    clock.start();
    delete manager;
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestDownloadEngine::destructionDuringNetworkWaitIsPrompt()
{
    SetNetworkAliveProbe([] { return false; });
    auto *manager = new RecordingManager;
    manager->AddTask(request("http://127.0.0.1:1/x"));
    pumpUntil(nullptr, 300);
    QElapsedTimer clock;
    clock.start();
    delete manager;
    QVERIFY(clock.elapsed() < 1000);
}

void TestDownloadEngine::waitsForTheNetwork()
{
    TestHttpServer server;
    std::atomic<int> probes{0};
    // Down for the first probe: one 5 s step, then 5 s more once it is back.
    SetNetworkAliveProbe([&] { return ++probes > 1; });
    RecordingManager manager;
    QElapsedTimer clock;
    clock.start();
    manager.AddTask(request("http://127.0.0.1:" + std::to_string(server.port()) + "/ok"));
    QVERIFY(pumpUntil([&] { return !manager.events.isEmpty(); }, kWorkTimeoutMs));
    QVERIFY2(clock.elapsed() >= 10000 && clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(probes.load(), 2);
    QCOMPARE(manager.events.first(), QStringLiteral("C200/1000"));
}

void TestDownloadEngine::postsWithin50msDispatchOnceInOrder()
{
    RecordingManager manager;
    manager.Post(0, 7);
    manager.Post(1, 8);
    manager.Post(2, 9);
    pumpUntil(nullptr, 30);
    QVERIFY(manager.messages.isEmpty());
    QVERIFY(pumpUntil([&] { return manager.messages.size() == 3; }, kWorkTimeoutMs));
    QCOMPARE(manager.messages, QStringList({"0:7", "1:8", "2:9"}));
}

void TestDownloadEngine::killedTimerAndRemovedDownloadCallNothing()
{
    struct Counting : HqTimerNotify
    {
        void OnNotify() override { ++ticks; }
        int ticks = 0;
    } timer;
    timer.SetTimer(20);
    QVERIFY(pumpUntil([&] { return timer.ticks > 0; }, kWorkTimeoutMs));
    timer.KillTimer();
    const int ticks = timer.ticks;
    pumpUntil(nullptr, 100);
    QCOMPARE(timer.ticks, ticks);

    // Messages of a download removed before they are dispatched reach nothing.
    TestHttpServer server;
    RecordingManager manager;
    const int id = manager.AddTask(request("http://127.0.0.1:" + std::to_string(server.port()) + "/ok"));
    QVERIFY(pumpUntil([&] { return !manager.messages.isEmpty(); }, kWorkTimeoutMs));
    manager.RemoveAt(manager.FindIndexById(id));
    manager.Post(1, id);
    manager.Post(2, id);
    pumpUntil(nullptr, 1500);
    QCOMPARE(manager.events, QStringList({"C200/1000"}));
}

void TestDownloadEngine::destructionWhileConnectingIsPrompt()
{
    // The server takes the request and never answers: the connect thread is inside its open.
    TestHttpServer server;
    auto *manager = new RecordingManager;
    manager->AddTask(request("http://127.0.0.1:" + std::to_string(server.port()) + "/hang"));
    QVERIFY(pumpUntil([&] { return server.requests("/hang") == 1; }, kWorkTimeoutMs));
    pumpUntil(nullptr, 100);
    QElapsedTimer clock;
    clock.start();
    delete manager;
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestDownloadEngine::destructionAsTheConnectStarts()
{
    // The owner destroys the download while the connect thread holds the internet handle on its
    // way into the open: the handle the thread uses stays its own until the owner has joined it
    // (a ThreadSanitizer build sees any write of it meanwhile).
    g_connectPause.destroying.store(false, std::memory_order_relaxed);
    g_connectPause.armed.store(true, std::memory_order_relaxed);
    auto *manager = new RecordingManager;
    manager->AddTask(request("http://127.0.0.1:1/x"));
    pumpUntil(nullptr, 100);
    g_connectPause.destroying.store(true, std::memory_order_relaxed);
    QElapsedTimer clock;
    clock.start();
    delete manager;
    g_connectPause.armed.store(false, std::memory_order_relaxed);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestDownloadEngine::readResultIsTheEndedThreads()
{
    TestHttpServer server;
    RecordingManager manager;
    {
        std::lock_guard<std::mutex> guard(g_interleave.mutex);
        g_interleave.armed = true;
        g_interleave.tickInPost = false;
        g_interleave.endReturned = false;
    }
    manager.AddTask(request("http://127.0.0.1:" + std::to_string(server.port()) + "/nolength"));
    const bool finished = pumpUntil([&] { return manager.finished; }, kWorkTimeoutMs);
    bool interleaved;
    {
        std::lock_guard<std::mutex> guard(g_interleave.mutex);
        g_interleave.armed = false;
        interleaved = g_interleave.tickInPost && g_interleave.endReturned;
    }
    QVERIFY(finished);
    QVERIFY(interleaved);
    // A complete download without a length ended normally.
    QCOMPARE(manager.events.first(), QStringLiteral("C200/0"));
    QCOMPARE(manager.events.last(), QStringLiteral("F1"));
    QCOMPARE(manager.received.size(), 1000);
}

void TestDownloadEngine::redirectHops_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("connected");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<int>("okRequests");
    QTest::addColumn<int>("loopRequests");
    QTest::newRow("hop on the list") << "/redirect" << true << "C200/1000"
                                     << "F1" << 1 << 0;
    QTest::newRow("hop off the list") << "/away" << true << "C302"
                                      << "F1" << 0 << 0;
    QTest::newRow("no list") << "/away" << false << "C200/1000"
                             << "F1" << 1 << 0;
    QTest::newRow("first address off the list") << "localhost/ok" << true << "C0/0"
                                                 << "F0" << 0 << 0;
    // The first request and ten hops, then the last redirect is the response.
    QTest::newRow("endless") << "/loop" << false << "C302"
                             << "F1" << 0 << 11;
}

void TestDownloadEngine::redirectHops()
{
    QFETCH(QString, path);
    QFETCH(bool, listed);
    QFETCH(QString, connected);
    QFETCH(QString, finished);
    QFETCH(int, okRequests);
    QFETCH(int, loopRequests);
    TestHttpServer server;
    const std::string port = std::to_string(server.port());
    const std::string url = path.startsWith(QLatin1String("localhost"))
                                ? "http://localhost:" + port + path.mid(9).toStdString()
                                : "http://127.0.0.1:" + port + path.toStdString();
    DownloadRequestInfo info = request(url);
    if (listed) {
        const std::u16string allowed = utf8ToWide("http://127.0.0.1:" + port + "/");
        info.allowUrl = [allowed](const std::u16string &target) { return target.rfind(allowed, 0) == 0; };
    }
    RecordingManager manager;
    manager.AddTask(info);
    QVERIFY(pumpUntil([&] { return manager.finished; }, kWorkTimeoutMs));
    QVERIFY2(manager.events.first().startsWith(connected), qPrintable(manager.events.first()));
    QCOMPARE(manager.events.last(), finished);
    QCOMPARE(server.requests("/ok"), okRequests);
    QCOMPARE(server.requests("/loop"), loopRequests);
}

void TestDownloadEngine::sizeCap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("received");
    QTest::addColumn<QString>("finished");
    QTest::newRow("length above the cap") << "/ok" << 0 << 999 << 0 << "F0";
    QTest::newRow("length at the cap") << "/ok" << 0 << 1000 << 1000 << "F1";
    // The server answers the range with the last 500 bytes.
    QTest::newRow("offset and length above the cap") << "/ok" << 500 << 999 << 0 << "F0";
    QTest::newRow("offset and length at the cap") << "/ok" << 500 << 1000 << 500 << "F1";
    QTest::newRow("no length, body above the cap") << "/nolength" << 0 << 999 << 0 << "F0";
    QTest::newRow("no length, body at the cap") << "/nolength" << 0 << 1000 << 1000 << "F1";
}

void TestDownloadEngine::sizeCap()
{
    QFETCH(QString, path);
    QFETCH(int, offset);
    QFETCH(int, cap);
    QFETCH(int, received);
    QFETCH(QString, finished);
    TestHttpServer server;
    DownloadRequestInfo info = request("http://127.0.0.1:" + std::to_string(server.port()) + path.toStdString());
    info.resumeOffset = offset;
    info.maxBytes = cap;
    RecordingManager manager;
    manager.AddTask(info);
    QVERIFY(pumpUntil([&] { return manager.finished; }, kWorkTimeoutMs));
    QCOMPARE(manager.received.size(), received);
    QCOMPARE(manager.events.last(), finished);
}

QTEST_GUILESS_MAIN(TestDownloadEngine)
#include "test_downloadengine.moc"
