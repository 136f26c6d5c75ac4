// Who listens where a connection to a service on this machine arrives: the kernel's socket
// tables decide whether this user's program may send there. Read from tables the test hands
// (every way a listener can take a connection), and from the machine's own with real servers
// of this user and of another account.
#include "LocalServiceCheck.h"
#include "OtherUser.h"
#include "TestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

Q_DECLARE_METATYPE(LocalServiceCheck::Verdict)

namespace {
const QString kHeader = QStringLiteral(
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n");

// One row of a table: the local address as the kernel prints it ("0100007F:46A0"), its state
// ("0A": listening) and its owner.
QString row(const QString &local, const QString &state, uint uid, int inode = 4711)
{
    return QStringLiteral("   0: %1 00000000:0000 %2 00000000:00000000 00:00000000 00000000 %3        0 %4 1 "
                          "0000000000000000 100 0 0 10 0\n")
        .arg(local, state)
        .arg(uid)
        .arg(inode);
}
} // namespace

class TestLocalServiceCheck : public QObject
{
    Q_OBJECT
private slots:
    void tables_data();
    void tables();
    void unreadableTablesRefuse();
    void urlsAndNames_data();
    void urlsAndNames();
    void realListeners();
    void refusalsAreReported();
};

void TestLocalServiceCheck::tables_data()
{
    QTest::addColumn<QString>("tcp");
    QTest::addColumn<QString>("tcp6");
    QTest::addColumn<QString>("address");
    QTest::addColumn<LocalServiceCheck::Verdict>("verdict");
    const uint me = uint(geteuid());
    const uint other = me + 1000;
    // 18080 is 46A0; 127.0.0.1 is 0100007F in the kernel's words, 127.0.0.2 0200007F.
    const QString port = QStringLiteral(":46A0");
    const QString loop = QStringLiteral("0100007F") + port;
    const QString any4 = QStringLiteral("00000000") + port;
    const QString loop6 = QStringLiteral("00000000000000000000000001000000") + port;
    const QString any6 = QStringLiteral("00000000000000000000000000000000") + port;
    const QString mapped = QStringLiteral("0000000000000000FFFF00000100007F") + port;
    QTest::newRow("nothing listens") << "" << "" << "127.0.0.1" << LocalServiceCheck::NobodyListens;
    QTest::newRow("his, on the address") << row(loop, "0A", me) << "" << "127.0.0.1" << LocalServiceCheck::Proven;
    QTest::newRow("another's, on the address")
        << row(loop, "0A", other) << "" << "127.0.0.1" << LocalServiceCheck::OtherUser;
    QTest::newRow("another's, on every IPv4 address")
        << row(any4, "0A", other) << "" << "127.0.0.1" << LocalServiceCheck::OtherUser;
    QTest::newRow("another's, on every address (IPv6 taking IPv4)")
        << "" << row(any6, "0A", other) << "127.0.0.1" << LocalServiceCheck::OtherUser;
    QTest::newRow("another's, on the IPv4-mapped address")
        << "" << row(mapped, "0A", other) << "127.0.0.1" << LocalServiceCheck::OtherUser;
    QTest::newRow("his on the address, another's on every address")
        << row(loop, "0A", me) << row(any6, "0A", other) << "127.0.0.1" << LocalServiceCheck::OtherUser;
    QTest::newRow("another's, on another loopback address")
        << row(QStringLiteral("0200007F") + port, "0A", other) << "" << "127.0.0.1" << LocalServiceCheck::NobodyListens;
    QTest::newRow("another's, on another port")
        << row(QStringLiteral("0100007F:46A1"), "0A", other) << "" << "127.0.0.1" << LocalServiceCheck::NobodyListens;
    QTest::newRow("another's connection, not listening")
        << row(loop, "01", other) << "" << "127.0.0.1" << LocalServiceCheck::NobodyListens;
    QTest::newRow("the unspecified address reaches loopback")
        << row(loop, "0A", other) << "" << "0.0.0.0" << LocalServiceCheck::OtherUser;
    QTest::newRow("IPv6 loopback, another's there")
        << "" << row(loop6, "0A", other) << "::1" << LocalServiceCheck::OtherUser;
    QTest::newRow("IPv6 loopback, his there") << "" << row(loop6, "0A", me) << "[::1]" << LocalServiceCheck::Proven;
    QTest::newRow("IPv6 loopback, another's on every IPv4 address only")
        << row(any4, "0A", other) << "" << "::1" << LocalServiceCheck::NobodyListens;
    QTest::newRow("another loopback address of the range")
        << row(QStringLiteral("2A00007F") + port, "0A", other) << "" << "127.0.0.42" << LocalServiceCheck::OtherUser;
    // Documentation's address: not on this machine, not looked at.
    QTest::newRow("another machine") << row(any4, "0A", other) << row(any6, "0A", other) << "192.0.2.1"
                                     << LocalServiceCheck::Remote;
}

void TestLocalServiceCheck::tables()
{
    QFETCH(QString, tcp);
    QFETCH(QString, tcp6);
    QFETCH(QString, address);
    QFETCH(LocalServiceCheck::Verdict, verdict);
    QTemporaryDir dir;
    LocalServiceCheck::Tables tables;
    tables.tcp = dir.filePath(QStringLiteral("tcp"));
    tables.tcp6 = dir.filePath(QStringLiteral("tcp6"));
    QVERIFY(writeFile(tables.tcp, (kHeader + tcp).toLatin1()));
    QVERIFY(writeFile(tables.tcp6, (kHeader + tcp6).toLatin1()));
    const LocalServiceCheck::Finding found = LocalServiceCheck::ofAddress(address, 18080, tables);
    QCOMPARE(found.verdict, verdict);
    QCOMPARE(found.allowed(), verdict != LocalServiceCheck::OtherUser);
    if (verdict == LocalServiceCheck::OtherUser) {
        QCOMPARE(found.uid, uint(geteuid()) + 1000);
        QVERIFY2(found.why().contains(QStringLiteral("uid %1").arg(found.uid)), qPrintable(found.why()));
    }
}

// Tables that cannot be read tell nothing: nothing is sent. A machine without IPv6 has no
// IPv6 table, which is no reason to refuse.
void TestLocalServiceCheck::unreadableTablesRefuse()
{
    QTemporaryDir dir;
    LocalServiceCheck::Tables tables;
    tables.tcp = dir.filePath(QStringLiteral("tcp"));
    tables.tcp6 = dir.filePath(QStringLiteral("tcp6"));
    QCOMPARE(LocalServiceCheck::ofAddress(QStringLiteral("127.0.0.1"), 80, tables).verdict, LocalServiceCheck::Unknown);
    QVERIFY(writeFile(tables.tcp, kHeader.toLatin1()));
    QCOMPARE(LocalServiceCheck::ofAddress(QStringLiteral("127.0.0.1"), 80, tables).verdict,
             LocalServiceCheck::NobodyListens);
    QVERIFY(QDir().mkpath(tables.tcp6));
    QCOMPARE(LocalServiceCheck::ofAddress(QStringLiteral("127.0.0.1"), 80, tables).verdict, LocalServiceCheck::Unknown);
    QVERIFY(!LocalServiceCheck::ofAddress(QStringLiteral("127.0.0.1"), 80, tables).allowed());
}

void TestLocalServiceCheck::urlsAndNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("looked"); // at the listener on 127.0.0.1:18080 or [::1]:18080
    QTest::newRow("http, address") << "http://127.0.0.1:18080/brasko/x" << true;
    QTest::newRow("http, localhost") << "http://localhost:18080/" << true;
    QTest::newRow("http, a name below localhost") << "http://disk.localhost:18080/" << true;
    QTest::newRow("http, IPv6 loopback") << "http://[::1]:18080/" << true;
    QTest::newRow("https, other port") << "https://127.0.0.1:18081/" << false;
    QTest::newRow("rtsp, address") << "rtsp://127.0.0.1:18080/film" << true;
    QTest::newRow("a file") << "file:///tmp/x.mp4" << false;
    QTest::newRow("another machine") << "http://192.0.2.1:18080/" << false;
}

// A URL is looked at where it leads: its host (a name looked up) and its port.
void TestLocalServiceCheck::urlsAndNames()
{
    QFETCH(QString, url);
    QFETCH(bool, looked);
    QTemporaryDir dir;
    LocalServiceCheck::Tables tables;
    tables.tcp = dir.filePath(QStringLiteral("tcp"));
    tables.tcp6 = dir.filePath(QStringLiteral("tcp6"));
    const uint other = uint(geteuid()) + 1000;
    QVERIFY(writeFile(tables.tcp, (kHeader + row(QStringLiteral("00000000:46A0"), "0A", other)).toLatin1()));
    QVERIFY(writeFile(tables.tcp6,
                      (kHeader + row(QStringLiteral("00000000000000000000000000000000:46A0"), "0A", other)).toLatin1()));
    const LocalServiceCheck::Finding found = LocalServiceCheck::ofUrl(QUrl(url), tables);
    QCOMPARE(found.verdict == LocalServiceCheck::OtherUser, looked);
}

// The machine's own tables, with real servers: this user's is proven, another account's is
// refused, by address and by name; once it is gone, nothing listens there.
void TestLocalServiceCheck::realListeners()
{
    QString why;
    if (!OtherUser::available(&why))
        QFAIL(qPrintable(why));
    QTemporaryDir dir;
    LocalServerProcess mine;
    QVERIFY2(mine.start(QStringLiteral("web-service"), {QStringLiteral("--port"), QStringLiteral("0"),
                                                         QStringLiteral("--root"), dir.filePath(QStringLiteral("mine"))}),
             qPrintable(mine.output()));
    const LocalServiceCheck::Finding own = LocalServiceCheck::ofAddress(mine.host(), mine.port());
    QCOMPARE(own.verdict, LocalServiceCheck::Proven);
    QVERIFY(own.socket != 0);
    QCOMPARE(LocalServiceCheck::ofUrl(QUrl(mine.baseUrl() + QStringLiteral("/brasko/x"))).verdict,
             LocalServiceCheck::Proven);

    const QString his = dir.filePath(QStringLiteral("his"));
    QVERIFY(QDir().mkpath(his));
    QVERIFY(OtherUser::give(his));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    LocalServerProcess stranger;
    QVERIFY2(stranger.start(setpriv,
                            {QStringLiteral("--reuid=%1").arg(OtherUser::uid()),
                             QStringLiteral("--regid=%1").arg(OtherUser::gid()), QStringLiteral("--clear-groups"),
                             QStringLiteral("--"), binDir() + QStringLiteral("/web-service"), QStringLiteral("--port"),
                             QStringLiteral("0"), QStringLiteral("--root"), his}),
             qPrintable(stranger.output()));
    const LocalServiceCheck::Finding found = LocalServiceCheck::ofHost(QStringLiteral("127.0.0.1"), stranger.port());
    QCOMPARE(found.verdict, LocalServiceCheck::OtherUser);
    QCOMPARE(found.uid, OtherUser::uid());
    QCOMPARE(LocalServiceCheck::ofHost(QStringLiteral("localhost"), stranger.port()).verdict,
             LocalServiceCheck::OtherUser);
    const int port = stranger.port();
    stranger.stop();
    QCOMPARE(LocalServiceCheck::ofAddress(QStringLiteral("127.0.0.1"), port).verdict, LocalServiceCheck::NobodyListens);
}

// A refusal reaches the listener set for it, with the service and why; what is allowed does not.
void TestLocalServiceCheck::refusalsAreReported()
{
    QTemporaryDir dir;
    LocalServiceCheck::Tables tables;
    tables.tcp = dir.filePath(QStringLiteral("tcp"));
    tables.tcp6 = dir.filePath(QStringLiteral("tcp6"));
    QVERIFY(writeFile(tables.tcp, (kHeader + row(QStringLiteral("0100007F:46A0"), "0A", geteuid() + 7)).toLatin1()));
    QVERIFY(writeFile(tables.tcp6, kHeader.toLatin1()));
    QStringList told;
    LocalServiceCheck::setRefusalListener(
        [&told](const QString &service, const QString &why) { told << service + QLatin1Char('|') + why; });
    QVERIFY(!LocalServiceCheck::allow(LocalServiceCheck::ofAddress(QStringLiteral("127.0.0.1"), 18080, tables)));
    QVERIFY(LocalServiceCheck::allow(LocalServiceCheck::ofAddress(QStringLiteral("127.0.0.1"), 18081, tables)));
    QVERIFY(LocalServiceCheck::allow(LocalServiceCheck::ofAddress(QStringLiteral("192.0.2.1"), 18080, tables)));
    LocalServiceCheck::setRefusalListener(nullptr);
    QCOMPARE(told, QStringList{QStringLiteral("127.0.0.1:18080|a program of another account (uid %1) listens on "
                                              "127.0.0.1:18080")
                                   .arg(geteuid() + 7)});
}

QTEST_GUILESS_MAIN(TestLocalServiceCheck)
#include "test_localservicecheck.moc"
