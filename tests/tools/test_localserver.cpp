#include "SocketOwner.h"
#include "OtherUser.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sstream>

// The ports of the local servers: a port another server listens on is refused with a
// clear message and a non-zero exit, while the first server keeps answering; a port
// left in TIME_WAIT by a server that just stopped can be taken again at once. A server run
// for processes ends when they all have ended, not on a hang-up before; its control routes
// but info answer only its own user, known by the caller's end of that very connection; a secret
// is refused on its command line.
class TestLocalServer : public QObject
{
    Q_OBJECT

private slots:
    void takenPortIsRefused_data();
    void takenPortIsRefused();
    void restartBindsPortInTimeWait_data();
    void restartBindsPortInTimeWait();
    void endsWithTheProcessesItRunsFor_data();
    void endsWithTheProcessesItRunsFor();
    void controlRoutesAnswerTheirUserOnly_data();
    void controlRoutesAnswerTheirUserOnly();
    void callerIsTheOwnerOfItsOwnConnection_data();
    void callerIsTheOwnerOfItsOwnConnection();
    void secretsStayOffTheCommandLine_data();
    void secretsStayOffTheCommandLine();

private:
    void serverTable();
    static int serverPid(const LocalServerProcess &server);
    // The status curl gets for the request, sent by root or by another account (nobody).
    static int statusFor(bool otherUser, const QString &method, const QString &url, const QByteArray &body);
    static QString answeringServer(const LocalServerProcess &server);
    static bool hasTimeWait(int port);
};

void TestLocalServer::serverTable()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("web service") << QStringLiteral("web-service") << QStringList();
    QTest::newRow("object storage") << QStringLiteral("object-storage")
                                    << QStringList{"--key-id", "K"};
    QTest::newRow("classroom device") << QStringLiteral("device-simulator")
                                      << QStringList{"--file-port", "0", "--rtsp-port", "0"};
}

// The name the server on that port gives on its info route; empty when none answers.
QString TestLocalServer::answeringServer(const LocalServerProcess &server)
{
    const HttpResult r =
        httpRequest("GET", server.baseUrl() + QStringLiteral("/__control/info"), QByteArray(), QByteArray(), 3000);
    if (r.status != 200)
        return QString();
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("server")).toString();
}

// A connection on the local port in TIME_WAIT (state 06 in /proc/net/tcp).
bool TestLocalServer::hasTimeWait(int port)
{
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString local = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields[1]).endsWith(local) && fields[3] == "06")
            return true;
    }
    return false;
}

void TestLocalServer::takenPortIsRefused_data()
{
    serverTable();
}

void TestLocalServer::takenPortIsRefused()
{
    QFETCH(QString, program);
    QFETCH(QStringList, extra);
    QTemporaryDir root1, root2;
    LocalServerProcess first;
    QVERIFY2(first.start(program, QStringList{"--port", "0", "--root", root1.path()} + extra),
             qPrintable(first.output()));

    QProcess second;
    second.start(QDir(binDir()).filePath(program),
                 QStringList{"--host", "127.0.0.1", "--port", QString::number(first.port()), "--root", root2.path()} +
                     extra);
    QVERIFY(second.waitForStarted(5000));
    const bool ended = second.waitForFinished(5000);
    const QString out = QString::fromLocal8Bit(second.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    if (!ended) {
        second.kill();
        second.waitForFinished(3000);
    }
    QVERIFY2(ended,
             qPrintable(
                 QStringLiteral("a second %1 runs on the taken port %2: %3").arg(program).arg(first.port()).arg(out)));
    QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() != 0, qPrintable(err));
    QVERIFY2(!out.contains(QStringLiteral("PORT ")), qPrintable(out));
    const QString where = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(first.port());
    QVERIFY2(err.contains(where) && err.contains(QStringLiteral("already in use")), qPrintable(err));

    // The first one still holds the port, answers every request, and tells what it is.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(first.reset(), true);
    QCOMPARE(answeringServer(first), program);
}

void TestLocalServer::restartBindsPortInTimeWait_data()
{
    serverTable();
}

void TestLocalServer::restartBindsPortInTimeWait()
{
    QFETCH(QString, program);
    QFETCH(QStringList, extra);
    QTemporaryDir root;
    LocalServerProcess first;
    QVERIFY2(first.start(program, QStringList{"--port", "0", "--root", root.path()} + extra),
             qPrintable(first.output()));
    const int port = first.port();

    // The server closes first on "Connection: close": its side of the connection stays in TIME_WAIT.
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QVERIFY(client.waitForConnected(3000));
    client.write("GET /__control/log HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QVERIFY(waitUntil([&client] { return client.state() == QAbstractSocket::UnconnectedState; }, 5000));
    QVERIFY(client.readAll().startsWith("HTTP/1.1 200"));
    first.stop();
    QVERIFY2(hasTimeWait(port), "the server's side of the connection is not in TIME_WAIT");

    LocalServerProcess again;
    QVERIFY2(again.start(program, QStringList{"--port", QString::number(port), "--root", root.path()} + extra),
             qPrintable(again.output()));
    QCOMPARE(again.port(), port);
    QCOMPARE(answeringServer(again), program);
}

int TestLocalServer::serverPid(const LocalServerProcess &server)
{
    const HttpResult r =
        httpRequest("GET", server.baseUrl() + QStringLiteral("/__control/info"), QByteArray(), QByteArray(), 3000);
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("pid")).toInt();
}

int TestLocalServer::statusFor(bool otherUser, const QString &method, const QString &url, const QByteArray &body)
{
    const QStringList args{"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5", "-X", method,
                           "-H", "Content-Type: application/json", "--data-binary", QString::fromUtf8(body), url};
    const QString program = QStandardPaths::findExecutable(QStringLiteral("curl"));
    QProcess curl;
    if (otherUser) {
        OtherUser::prepare(curl, program, args);
    } else {
        curl.setProgram(program);
        curl.setArguments(args);
    }
    curl.start();
    if (!curl.waitForFinished(15000))
        return -1;
    return curl.readAllStandardOutput().toInt();
}

void TestLocalServer::endsWithTheProcessesItRunsFor_data()
{
    serverTable();
}

void TestLocalServer::endsWithTheProcessesItRunsFor()
{
    QFETCH(QString, program);
    QFETCH(QStringList, extra);
    QTemporaryDir root;
    QProcess first, second, ended;
    for (QProcess *p : {&first, &second, &ended}) {
        p->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(p->waitForStarted(5000));
    }
    const QString endedPid = QString::number(ended.processId());
    ended.kill();
    QVERIFY(ended.waitForFinished(5000));

    // A process that has already ended cannot be run for.
    LocalServerProcess late;
    QVERIFY(!late.start(program, QStringList{"--port", "0", "--root", root.path(), "--exit-with", endedPid} + extra));
    QVERIFY2(late.output().contains(QStringLiteral("cannot run for process ") + endedPid), qPrintable(late.output()));

    LocalServerProcess server;
    QVERIFY2(server.start(program, QStringList{"--port", "0", "--root", root.path(), "--exit-with",
                                               QString::number(first.processId())} +
                                       extra),
             qPrintable(server.output()));
    // The hang-up of a closed terminal does not end it before the process it runs for.
    QVERIFY(::kill(serverPid(server), SIGHUP) == 0);
    QVERIFY(!server.waitForExit(1000));
    QCOMPARE(answeringServer(server), program);

    // A second process of this user to run for: it runs on after the first has ended.
    QVERIFY(server.control(QStringLiteral("exit-with"), QJsonObject{{"pid", qint64(second.processId())}}));
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QVERIFY(!server.waitForExit(1500));
    QCOMPARE(answeringServer(server), program);
    second.kill();
    QVERIFY(second.waitForFinished(5000));
    QVERIFY2(server.waitForExit(10000), "the server runs on after every process it ran for has ended");
}

void TestLocalServer::controlRoutesAnswerTheirUserOnly_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("everyone");
    const QStringList device{"--file-port", "0", "--rtsp-port", "0"};
    const QStringList storage{"--key-id", "K"};
    const QByteArray mine = QByteArray::number(qint64(::getpid()));
    QTest::newRow("info") << "web-service" << QStringList() << "GET" << "info" << QByteArray() << true;
    QTest::newRow("request log") << "web-service" << QStringList() << "GET" << "log" << QByteArray() << false;
    QTest::newRow("reset") << "web-service" << QStringList() << "POST" << "reset" << QByteArray("{}") << false;
    QTest::newRow("fault") << "web-service" << QStringList() << "POST" << "fault"
                           << QByteArray(R"({"mode":"status","status":500})") << false;
    QTest::newRow("run for a process") << "web-service" << QStringList() << "POST" << "exit-with"
                                       << QByteArray("{\"pid\":" + mine + "}") << false;
    QTest::newRow("scripted answer") << "web-service" << QStringList() << "POST" << "reply"
                                     << QByteArray(R"({"path":"/brasko/x","status":200})") << false;
    QTest::newRow("storage fault") << "object-storage" << storage << "POST" << "oss-fault"
                                   << QByteArray(R"({"mode":"none"})") << false;
    QTest::newRow("device state") << "device-simulator" << device << "POST" << "state" << QByteArray("{}") << false;
}

void TestLocalServer::controlRoutesAnswerTheirUserOnly()
{
    QFETCH(QString, program);
    QFETCH(QStringList, extra);
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(QByteArray, body);
    QFETCH(bool, everyone);
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    QTemporaryDir root;
    LocalServerProcess server;
    QVERIFY2(server.start(program, QStringList{"--port", "0", "--root", root.path()} + extra),
             qPrintable(server.output()));
    const QString url = server.baseUrl() + QStringLiteral("/__control/") + route;
    const int stranger = statusFor(true, method, url, body);
    QVERIFY2(everyone ? stranger == 200 : stranger == 403, qPrintable(QString::number(stranger)));
    const int owner = statusFor(false, method, url, body);
    QVERIFY2(owner != 403 && owner > 0, qPrintable(QString::number(owner)));
}

void TestLocalServer::callerIsTheOwnerOfItsOwnConnection_data()
{
    // A stranger (uid 65534) at 127.0.0.1:45000 (AFC8) asks the server at 127.0.0.1:40000 (9C40).
    // Root's sockets share the stranger's port: a connection of root's to another server at
    // 42000 (A410) and one in TIME_WAIT to 41000 (A028), which the table shows as root's. They
    // come first, as connect() may well lay them out.
    const std::string header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    const std::string timeWait =
        "   0: 0100007F:AFC8 0100007F:A028 06 00000000:00000000 03:00000F9E 00000000     0        0 0 3 0\n";
    const std::string rootElsewhere =
        "   1: 0100007F:AFC8 0100007F:A410 01 00000000:00000000 00:00000000 00000000     0        0 171 1 0 20 4 30 10 -1\n";
    const std::string serverSide =
        "   2: 0100007F:9C40 0100007F:AFC8 01 00000000:00000000 00:00000000 00000000     0        0 172 1 0 20 4 30 10 -1\n";
    const std::string stranger =
        "   3: 0100007F:AFC8 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 65534        0 173 1 0 20 4 30 10 -1\n";
    const std::string header6 = "  sl  local_address                         remote_address                        st "
                                "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    const std::string timeWait6 = "   0: 0000000000000000FFFF00000100007F:AFC8 0000000000000000FFFF00000100007F:A028 06 "
                                  "00000000:00000000 03:00000F9E 00000000     0        0 0 3 0\n";
    const std::string stranger6 = "   1: 0000000000000000FFFF00000100007F:AFC8 0000000000000000FFFF00000100007F:9C40 01 "
                                  "00000000:00000000 00:00000000 00000000 65534        0 173 1 0 20 4 30 10 -1\n";
    QTest::addColumn<bool>("six");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<long long>("owner");
    const auto table = [](const std::string &text) { return QByteArray::fromStdString(text); };
    QTest::newRow("the stranger's own end, behind root's sockets on its port")
        << false << table(header + timeWait + rootElsewhere + serverSide + stranger) << "127.0.0.1" << 65534LL;
    QTest::newRow("the caller's end gone: only root's sockets on its port")
        << false << table(header + timeWait + rootElsewhere + serverSide) << "127.0.0.1" << -1LL;
    QTest::newRow("the caller's end in TIME_WAIT belongs to no one")
        << false << table(header + timeWait) << "127.0.0.1" << -1LL;
    QTest::newRow("another loopback address on the same port")
        << false << table(header + stranger) << "127.0.0.2" << -1LL;
    QTest::newRow("IPv6 table, v4-mapped caller")
        << true << table(header6 + timeWait6 + stranger6) << "::ffff:127.0.0.1" << 65534LL;
    QTest::newRow("IPv6 table, caller given as IPv4")
        << true << table(header6 + timeWait6 + stranger6) << "127.0.0.1" << 65534LL;
    QTest::newRow("a line cut short") << false << table(header + "   3: 0100007F:AF") << "127.0.0.1" << -1LL;
}

// A caller's port is shared by its other connections and by sockets in TIME_WAIT: only its end
// of this very connection tells who it is.
void TestLocalServer::callerIsTheOwnerOfItsOwnConnection()
{
    QFETCH(bool, six);
    QFETCH(QByteArray, table);
    QFETCH(QString, caller);
    QFETCH(long long, owner);
    std::istringstream in(table.toStdString());
    const std::string server = six && caller.contains(QLatin1Char(':')) ? "::ffff:127.0.0.1" : "127.0.0.1";
    QCOMPARE(SocketOwner::findIn(in, six, {caller.toStdString(), 45000}, {server, 40000}), owner);
}

void TestLocalServer::secretsStayOffTheCommandLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("flag");
    QTest::newRow("storage key") << "object-storage" << QStringList{"--key-id", "K"} << "--key-secret";
    QTest::newRow("device password") << "device-simulator" << QStringList{"--file-port", "0", "--rtsp-port", "0"}
                                     << "--password";
}

// Every local account reads a command line: a secret given there is refused, and the same
// secret from a file of mode 0600 starts the server.
void TestLocalServer::secretsStayOffTheCommandLine()
{
    QFETCH(QString, program);
    QFETCH(QStringList, extra);
    QFETCH(QString, flag);
    QTemporaryDir root, keys;
    const QStringList common = QStringList{"--port", "0", "--root", root.path()} + extra;
    LocalServerProcess refused;
    QVERIFY(!refused.start(program, common + QStringList{flag, "Secret-1"}));
    QVERIFY2(refused.output().contains(flag + QStringLiteral(" is refused")), qPrintable(refused.output()));

    const QString file = keys.filePath(QStringLiteral("secret"));
    QVERIFY(writeFile(file, "Secret-1\n"));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    LocalServerProcess started;
    QVERIFY2(started.start(program, common + QStringList{flag + QStringLiteral("-file"), file}),
             qPrintable(started.output()));
    QCOMPARE(answeringServer(started), program);
}

QTEST_GUILESS_MAIN(TestLocalServer)
#include "test_localserver.moc"
