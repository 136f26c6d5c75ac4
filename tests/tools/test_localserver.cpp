#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The ports of the local servers: a port another server listens on is refused with a
// clear message and a non-zero exit, while the first server keeps answering; a port
// left in TIME_WAIT by a server that just stopped can be taken again at once.
class TestLocalServer : public QObject
{
    Q_OBJECT

private slots:
    void takenPortIsRefused_data();
    void takenPortIsRefused();
    void restartBindsPortInTimeWait_data();
    void restartBindsPortInTimeWait();

private:
    void serverTable();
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

QTEST_GUILESS_MAIN(TestLocalServer)
#include "test_localserver.moc"
