// What one peer may hold of a local server. Another account floods it (peer_flood, run as him):
// connections that never send, request heads trickled a line every two seconds, bodies without
// end; meanwhile the teacher's own requests, each on a connection of its own, are answered
// within 2 s, the server's memory stays bounded, one account holds at most 32 connections and a
// trickled request is cut 10 s after its first byte, however steadily its bytes come. Each
// route refuses a body over its own maximum from the head alone, and the storage refuses an
// unsigned upload without a byte of it reaching the disk, and keeps nothing of an upload cut short.
// The device stand-in is flooded on both its HTTP ports: its command port and its file port.
#include "OtherUser.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <pwd.h>

namespace {

const char *kKeyId = "BRASKOTESTKEY001";
const char *kSecret = "BraskoTestSecret0123456789wxyz";
// Connections one account may hold at once, all accounts together, and the time a request may
// take to arrive.
const int kPerPeer = 32;
const int kTotal = 256;
const int kRequestMs = 10000;

// The flood helper, run as the other account until the test closes its input.
class Flood
{
public:
    ~Flood()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // True once its connections are made. account: the user id it runs as (the other user's
    // when 0), with no groups.
    bool start(int port, const QStringList &args, uint account = 0)
    {
        const QString program = QDir(binDir()).filePath(QStringLiteral("peer_flood"));
        OtherUser::prepare(m_process, program, QStringList{QString::number(port)} + args);
        if (account != 0)
            m_process.setArguments(
                QStringList{QStringLiteral("--reuid=%1").arg(account), QStringLiteral("--regid=%1").arg(account),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program, QString::number(port)} +
                args);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!m_ready && t.elapsed() < 30000 && m_process.state() == QProcess::Running)
            read(500);
        return m_ready;
    }

    // Takes in what it printed, waiting up to ms for more.
    void read(int ms)
    {
        if (m_process.bytesAvailable() == 0)
            m_process.waitForReadyRead(ms);
        m_pending += m_process.readAllStandardOutput();
        int nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = m_pending.left(nl).split(' ');
            m_pending.remove(0, nl + 1);
            if (f.value(0) == "READY")
                m_ready = true;
            else if (f.value(0) == "OPEN")
                m_open << f.value(1).toInt();
            else if (f.value(0) == "ENDED" && f.size() == 4)
                m_ended.append({f[1].toInt(), f[2].toLongLong(), f[3].toLongLong()});
        }
    }

    struct Ended
    {
        int status;
        qint64 ms;        // from its first byte
        qint64 bodySent;  // bytes of body handed to the socket
    };
    const QList<Ended> &ended() const { return m_ended; }
    // Its reports of the connections it holds.
    const QList<int> &open() const { return m_open; }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_pending;
    bool m_ready = false;
    QList<Ended> m_ended;
    QList<int> m_open;
};

qint64 residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

qint64 serverPid(const LocalServerProcess &server)
{
    const HttpResult r = httpRequest("GET", server.baseUrl() + QStringLiteral("/__control/info"));
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("pid")).toInt();
}

// The sockets a process holds open: its listening ones and every connection it took.
int socketsHeld(qint64 pid)
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        n += fd.symLinkTarget().contains(QLatin1String("socket:[")) ? 1 : 0;
    return n;
}
// Sockets a server may hold beyond those it serves a flood with while the test measures: the
// teacher's last connection, the one it looks the caller up with, the one it is refusing.
const int kSocketsInPassing = 3;

// The TCP ports (IPv4) a process listens on.
QList<int> listeningPorts(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        const int at = target.indexOf(QLatin1String("socket:["));
        if (at >= 0)
            inodes.insert(target.mid(at + 8).chopped(1).toLatin1());
    }
    QList<int> ports;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    for (const QByteArray &line : table.readAll().split('\n').mid(1)) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 9 && f[3] == "0A" && inodes.contains(f[9]))
            ports << f[1].mid(f[1].indexOf(':') + 1).toInt(nullptr, 16);
    }
    return ports;
}

// Bytes of every file below dir.
qint64 bytesBelow(const QString &dir)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// The status line's code of what the server answers to head (and body), 0 when none comes.
int statusFor(const LocalServerProcess &server, const QByteArray &head, const QByteArray &body)
{
    QTcpSocket socket;
    socket.connectToHost(server.host(), quint16(server.port()));
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write(head + body);
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

} // namespace

class TestPeerBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void strangersFloodLeavesTheTeacherServed_data();
    void strangersFloodLeavesTheTeacherServed();
    void manyAccountsLeaveTheServersOwnItsShare();
    void routesRefuseTooMuchFromTheHead_data();
    void routesRefuseTooMuchFromTheHead();
    void refusalReachesAClientStillSending();
    void unsignedUploadNeverReachesTheDisk_data();
    void unsignedUploadNeverReachesTheDisk();
    void uploadCutShortIsNotStored_data();
    void uploadCutShortIsNotStored();

private:
    // Starts program over root as the tests do; "device-files": the device stand-in, whose file
    // port is aimed at.
    static bool startService(const QString &program, const QString &root, LocalServerProcess *server);
    // The port of program's that is flooded: the server's own, or the device's file port.
    static int floodedPort(const QString &program, const LocalServerProcess &server);
    // One request of the teacher's on a connection of its own: its status (0: none within 2 s).
    static int teacherRequest(const QString &program, const LocalServerProcess &server, int port = 0);
};

void TestPeerBounds::initTestCase()
{
    QString why;
    QVERIFY2(OtherUser::available(&why), qPrintable(why));
}

bool TestPeerBounds::startService(const QString &program, const QString &root, LocalServerProcess *server)
{
    if (program == QLatin1String("object-storage")) {
        // An object of the public bucket for the teacher to read.
        QDir().mkpath(root + QStringLiteral("/braskosave"));
        writeFile(root + QStringLiteral("/braskosave/notes.txt"), "fractions");
        return server->startObjectStorage(root, QLatin1String(kKeyId), QLatin1String(kSecret));
    }
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--root"), root};
    if (program == QLatin1String("device-files")) {
        // A file of the device's for the teacher to read.
        writeFile(root + QStringLiteral("/notes.txt"), "fractions");
        return startService(QStringLiteral("device-simulator"), root, server);
    }
    if (program == QLatin1String("device-simulator"))
        args << QStringLiteral("--file-port") << QStringLiteral("0") << QStringLiteral("--rtsp-port")
             << QStringLiteral("0");
    return server->start(program, args);
}

int TestPeerBounds::floodedPort(const QString &program, const LocalServerProcess &server)
{
    if (program != QLatin1String("device-files"))
        return server.port();
    // The port the device listens on besides its control port (its streams are left out).
    QList<int> ports = listeningPorts(serverPid(server));
    ports.removeAll(server.port());
    return ports.size() == 1 ? ports.first() : 0;
}

int TestPeerBounds::teacherRequest(const QString &program, const LocalServerProcess &server, int port)
{
    if (program == QLatin1String("device-files")) {
        const HttpResult r = httpRequest("GET", QStringLiteral("http://%1:%2/notes.txt").arg(server.host()).arg(port),
                                         QByteArray(), QByteArray(), 2000);
        return r.body == "fractions" ? r.status : -r.status;
    }
    if (program == QLatin1String("web-service"))
        return httpRequest("POST", server.baseUrl() + QStringLiteral("/brasko/version/getnewversion"), "a=1",
                           "application/x-www-form-urlencoded", 2000)
            .status;
    if (program == QLatin1String("object-storage")) {
        const HttpResult r = httpRequest("GET", server.baseUrl() + QStringLiteral("/braskosave/notes.txt"),
                                         QByteArray(), QByteArray(), 2000);
        return r.body == "fractions" ? r.status : -r.status;
    }
    return httpRequest("GET", server.baseUrl() + QStringLiteral("/SysDateTimeUpdata"), QByteArray(), QByteArray(),
                       2000)
        .status;
}

void TestPeerBounds::strangersFloodLeavesTheTeacherServed_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("flood");
    QTest::addColumn<int>("refusal"); // the status each flooding request ends with
    const QStringList trickle{"trickle", "--count", "300", "--every-ms", "2000"};
    const QStringList connect{"connect", "--count", "300"};
    const QStringList web{"--path", "/brasko/version/getnewversion"};
    const QStringList storage{"--method", "PUT", "--path", "/brasko/flood.bin"};
    const QStringList device{"--path", "/action/SetRecordTopic"};
    const QStringList body{"body", "--count", "8"};
    QTest::newRow("web service, trickled heads") << "web-service" << trickle << 408;
    QTest::newRow("web service, silent connections") << "web-service" << connect << 0;
    QTest::newRow("web service, endless bodies") << "web-service" << body + web << 413;
    QTest::newRow("storage, trickled heads") << "object-storage" << trickle << 408;
    QTest::newRow("storage, silent connections") << "object-storage" << connect << 0;
    QTest::newRow("storage, endless bodies") << "object-storage" << body + storage << 403;
    QTest::newRow("device, trickled heads") << "device-simulator" << trickle << 408;
    QTest::newRow("device, silent connections") << "device-simulator" << connect << 0;
    QTest::newRow("device, endless bodies") << "device-simulator" << body + device << 413;
    QTest::newRow("device files, trickled heads") << "device-files" << trickle << 408;
    QTest::newRow("device files, silent connections") << "device-files" << connect << 0;
}

void TestPeerBounds::strangersFloodLeavesTheTeacherServed()
{
    QFETCH(QString, program);
    QFETCH(QStringList, flood);
    QFETCH(int, refusal);
    QTemporaryDir root;
    LocalServerProcess server;
    QVERIFY2(startService(program, root.path(), &server), qPrintable(server.output()));
    const qint64 pid = serverPid(server);
    const int port = floodedPort(program, server);
    QVERIFY2(port > 0, qPrintable(server.output()));
    QCOMPARE(teacherRequest(program, server, port), 200);
    const qint64 idleKiB = residentKiB(pid);
    const int idleSockets = socketsHeld(pid);

    Flood stranger;
    QVERIFY2(stranger.start(port, flood), qPrintable(stranger.errors()));
    const QString mode = flood.first();
    // The flood's own work tells when it has been at it long enough.
    const char *awaited = mode == QLatin1String("trickle")   ? "a trickled request cut (408)"
                          : mode == QLatin1String("connect") ? "four reports of the connections it held"
                                                             : "sixteen bodies refused";
    auto enough = [&] {
        if (mode == QLatin1String("trickle"))
            return std::any_of(stranger.ended().begin(), stranger.ended().end(),
                               [](const Flood::Ended &e) { return e.status == 408; });
        if (mode == QLatin1String("connect"))
            return stranger.open().size() >= 4;
        return stranger.ended().size() >= 16;
    };
    QElapsedTimer flooding;
    flooding.start();
    qint64 peakKiB = idleKiB;
    int mostSockets = idleSockets;
    qint64 slowest = 0;
    int asked = 0;
    const qint64 boundKiB = 64 * 1024;
    while (!enough() && peakKiB - idleKiB < boundKiB && flooding.elapsed() < 3 * kRequestMs) {
        QElapsedTimer t;
        t.start();
        const int status = teacherRequest(program, server, port);
        slowest = std::max(slowest, t.elapsed());
        ++asked;
        QVERIFY2(status == 200 && t.elapsed() < 2000,
                 qPrintable(QStringLiteral("request %1 of the teacher: status %2 after %3 ms")
                                .arg(asked)
                                .arg(status)
                                .arg(t.elapsed())));
        peakKiB = std::max(peakKiB, residentKiB(pid));
        mostSockets = std::max(mostSockets, socketsHeld(pid));
        stranger.read(1000);
    }
    qInfo("%d requests of the teacher, the slowest %lld ms; the server grew by %lld KiB", asked, slowest,
          peakKiB - idleKiB);
    QVERIFY2(peakKiB - idleKiB < boundKiB,
             qPrintable(QStringLiteral("the server grew from %1 to %2 KiB").arg(idleKiB).arg(peakKiB)));
    QVERIFY2(enough(), qPrintable(QStringLiteral("the flood never showed %1 %2").arg(awaited, stranger.errors())));
    QVERIFY(asked >= 2);

    if (mode == QLatin1String("trickle")) {
        // Cut by the time the whole request may take, not by a pause between its bytes.
        for (const Flood::Ended &e : stranger.ended()) {
            if (e.status != 408)
                continue;
            QVERIFY2(e.ms >= kRequestMs - 500 && e.ms < kRequestMs + 4000, qPrintable(QString::number(e.ms)));
        }
    }
    if (mode == QLatin1String("connect")) {
        const int held = mostSockets - idleSockets;
        QVERIFY2(held <= kPerPeer + kSocketsInPassing,
                 qPrintable(QStringLiteral("the server held %1 connections of the other account").arg(held)));
    }
    if (mode == QLatin1String("body")) {
        for (const Flood::Ended &e : stranger.ended()) {
            QCOMPARE(e.status, refusal);
            QVERIFY2(e.bodySent < 64 << 20, qPrintable(QString::number(e.bodySent)));
        }
    }
}

// Eight other accounts, each at its own cap, would take every connection the server holds: they
// hold all but the server's own account's share together, and the teacher is served.
void TestPeerBounds::manyAccountsLeaveTheServersOwnItsShare()
{
    QTemporaryDir root;
    LocalServerProcess server;
    QVERIFY2(startService(QStringLiteral("web-service"), root.path(), &server), qPrintable(server.output()));
    const qint64 pid = serverPid(server);
    const int idleSockets = socketsHeld(pid);
    int mostSockets = idleSockets;
    std::vector<std::unique_ptr<Flood>> floods;
    for (uint account = 60000; floods.size() < 8; ++account) {
        if (getpwuid(account))
            continue; // accounts nobody has
        floods.push_back(std::make_unique<Flood>());
        QVERIFY2(floods.back()->start(server.port(), {"connect", "--count", QString::number(kPerPeer + 8)}, account),
                 qPrintable(floods.back()->errors()));
    }
    // Until each has reported what it holds twice.
    auto reports = [&] {
        int fewest = INT_MAX;
        for (const auto &f : floods)
            fewest = std::min(fewest, int(f->open().size()));
        return fewest;
    };
    QElapsedTimer flooding;
    flooding.start();
    while (reports() < 2 && flooding.elapsed() < 3 * kRequestMs) {
        QElapsedTimer t;
        t.start();
        const int status = teacherRequest(QStringLiteral("web-service"), server);
        QVERIFY2(status == 200 && t.elapsed() < 2000,
                 qPrintable(QStringLiteral("status %1 after %2 ms").arg(status).arg(t.elapsed())));
        mostSockets = std::max(mostSockets, socketsHeld(pid));
        for (const auto &f : floods)
            f->read(100);
    }
    QVERIFY2(reports() >= 2, "the floods did not report");
    const int held = mostSockets - idleSockets;
    QVERIFY2(held <= kTotal - kPerPeer + kSocketsInPassing,
             qPrintable(QStringLiteral("the server held %1 connections of the other accounts").arg(held)));
}

void TestPeerBounds::routesRefuseTooMuchFromTheHead_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body"); // sent after the head; the refusals come without it
    QTest::addColumn<int>("status");
    const QByteArray form = "POST /brasko/version/getnewversion HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/json\r\n";
    QTest::newRow("web route, a body over its maximum")
        << "web-service" << form + "Content-Length: 1048577\r\n\r\n" << QByteArray() << 413;
    QTest::newRow("web route, a body of its maximum")
        << "web-service" << form + "Content-Length: 1048576\r\n\r\n" << QByteArray(1 << 20, ' ') << 200;
    // Read to the end of the connection, it would be as large as the peer likes.
    QTest::newRow("web route, a body without a length is none")
        << "web-service" << form + "\r\n" << QByteArray(100000, '{') << 200;
    QTest::newRow("web route, an encoded body")
        << "web-service" << form + "Content-Encoding: gzip\r\nContent-Length: 1000\r\n\r\n" << QByteArray() << 415;
    QTest::newRow("web route, a length that is none")
        << "web-service" << form + "Content-Length: 12abc\r\n\r\n" << QByteArray() << 400;
    QTest::newRow("control route, a body over its maximum")
        << "web-service" << QByteArray("POST /__control/reply HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 16777217\r\n\r\n")
        << QByteArray() << 413;
    QTest::newRow("a head over its maximum")
        << "web-service" << QByteArray("GET /__control/info HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                                QByteArray("X-Pad: ").append(QByteArray(1000, 'p')).append("\r\n").repeated(200)
        << QByteArray() << 431;
    QTest::newRow("device command over its maximum")
        << "device-simulator"
        << QByteArray("POST /action/SetRecordTopic HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2097152\r\n\r\n")
        << QByteArray() << 413;
    QTest::newRow("storage object over its maximum")
        << "object-storage"
        << QByteArray("PUT /brasko/huge.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 6442450944\r\n\r\n")
        << QByteArray() << 413;
}

void TestPeerBounds::routesRefuseTooMuchFromTheHead()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QTemporaryDir root;
    LocalServerProcess server;
    QVERIFY2(startService(program, root.path(), &server), qPrintable(server.output()));
    QCOMPARE(statusFor(server, head, body), status);
    QCOMPARE(teacherRequest(program, server), 200);
}

// A client still sending a body the route refuses (8 MiB of a 1 MiB route, announced) reads the
// refusal, not a reset connection: the server takes in what follows for a moment before it closes.
void TestPeerBounds::refusalReachesAClientStillSending()
{
    QTemporaryDir root;
    LocalServerProcess server;
    QVERIFY2(startService(QStringLiteral("web-service"), root.path(), &server), qPrintable(server.output()));
    const QString url = server.baseUrl() + QStringLiteral("/brasko/version/getnewversion");
    for (int i = 0; i < 3; ++i) {
        const HttpResult r = httpRequest("POST", url, QByteArray(8 << 20, ' '), "application/json");
        QVERIFY2(r.status == 413 && r.body.contains("larger than this route takes"),
                 qPrintable(QStringLiteral("try %1: status %2").arg(i).arg(r.status)));
    }
}

void TestPeerBounds::unsignedUploadNeverReachesTheDisk_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("flood");
    const QString date = QLocale::c().toString(QDateTime::currentDateTimeUtc(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'");
    const QStringList announced{"--length", "1610612736"};
    QTest::newRow("object, its length announced") << "/brasko/big.bin" << announced;
    QTest::newRow("object, chunked") << "/brasko/big.bin" << QStringList();
    QTest::newRow("object, waiting to continue")
        << "/brasko/big.bin" << QStringList{"--header", "Expect: 100-continue"} + announced;
    QTest::newRow("object, a wrong signature")
        << "/brasko/big.bin"
        << QStringList{"--header", "Date: " + date, "--header", QStringLiteral("Authorization: OSS %1:AAAAAAAAAAAAAAAAAAAAAAAAAAA=").arg(kKeyId)} +
               announced;
    QTest::newRow("part of an open upload") << "/brasko/big.bin?partNumber=1&uploadId=0123456789ABCDEF" << announced;
}

void TestPeerBounds::unsignedUploadNeverReachesTheDisk()
{
    QFETCH(QString, path);
    QFETCH(QStringList, flood);
    QTemporaryDir root;
    // An upload in progress for the part row: its folder as the storage makes it.
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral(".oss-uploads/0123456789ABCDEF"))));
    QVERIFY(writeFile(root.filePath(QStringLiteral(".oss-uploads/0123456789ABCDEF/info.json")),
                      R"({"bucket":"brasko","key":"big.bin"})"));
    LocalServerProcess server;
    QVERIFY2(startService(QStringLiteral("object-storage"), root.path(), &server), qPrintable(server.output()));
    const qint64 stored = bytesBelow(root.path());

    Flood stranger;
    QVERIFY2(stranger.start(server.port(), QStringList{"body", "--method", "PUT", "--path", path} + flood),
             qPrintable(stranger.errors()));
    QElapsedTimer t;
    t.start();
    qint64 most = stored;
    while (stranger.ended().size() < 3 && most == stored && t.elapsed() < 3 * kRequestMs) {
        most = std::max(most, bytesBelow(root.path()));
        stranger.read(50);
    }
    most = std::max(most, bytesBelow(root.path()));
    QVERIFY2(most == stored, qPrintable(QStringLiteral("%1 bytes of the upload reached the disk").arg(most - stored)));
    QVERIFY2(stranger.ended().size() >= 3, "the uploads were not answered");
    for (const Flood::Ended &e : stranger.ended())
        QCOMPARE(e.status, 403);
}

void TestPeerBounds::uploadCutShortIsNotStored_data()
{
    QTest::addColumn<bool>("hangUp"); // else the body stalls
    QTest::newRow("the uploader hangs up") << true;
    QTest::newRow("the body stalls past the request's time") << false;
}

// A signed upload announcing a MiB sends a tenth of it, then hangs up or stalls: the server,
// which answers 408 to the stalled one, keeps no object of what came.
void TestPeerBounds::uploadCutShortIsNotStored()
{
    QFETCH(bool, hangUp);
    QTemporaryDir root;
    LocalServerProcess server;
    QVERIFY2(startService(QStringLiteral("object-storage"), root.path(), &server), qPrintable(server.output()));
    const qint64 stored = bytesBelow(root.path());
    const QByteArray date =
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
    const QByteArray signature = QMessageAuthenticationCode::hash("PUT\n\n\n" + date + "\n/braskosave/cut.bin",
                                                                  kSecret, QCryptographicHash::Sha1)
                                     .toBase64();
    QTcpSocket socket;
    socket.connectToHost(server.host(), quint16(server.port()));
    QVERIFY(socket.waitForConnected(5000));
    QElapsedTimer sent;
    sent.start();
    socket.write("PUT /braskosave/cut.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nDate: " + date + "\r\nAuthorization: OSS " +
                 kKeyId + ":" + signature + "\r\nContent-Length: 1048576\r\n\r\n" + QByteArray(104858, 'c'));
    QVERIFY(socket.waitForBytesWritten(5000));
    QByteArray answer;
    if (hangUp) {
        socket.disconnectFromHost();
    } else {
        // A MiB of body gives the request a second more than its head alone.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3 * kRequestMs))
            answer += socket.readAll();
        answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 408"), answer.constData());
        QVERIFY2(sent.elapsed() >= kRequestMs + 500, qPrintable(QString::number(sent.elapsed())));
    }
    // The server has taken the request in whatever way it ends: it is in the log.
    QVERIFY(waitUntil([&] { return !server.requestLog().isEmpty(); }, 3 * kRequestMs));
    QCOMPARE(httpRequest("GET", server.baseUrl() + QStringLiteral("/braskosave/cut.bin")).status, 404);
    QCOMPARE(bytesBelow(root.path()), stored);
}

QTEST_GUILESS_MAIN(TestPeerBounds)
#include "test_peerbounds.moc"
