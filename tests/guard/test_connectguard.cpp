// The connection guard preloaded into the tests: connections to the default service
// addresses are refused at once and noted in its log; any other connection goes through.
#include "TestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestConnectGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QFile::remove(m_log); }
    void defaultAddressesAreRefusedAndNoted_data();
    void defaultAddressesAreRefusedAndNoted();
    void otherAddressesConnect();

private:
    QString m_log;
};

void TestConnectGuard::initTestCase()
{
    QVERIFY2(qgetenv("LD_PRELOAD").contains("connectguard"), "the guard is not preloaded");
    m_log = QString::fromLocal8Bit(qgetenv("BRASKO_CONNECT_GUARD_LOG"));
    QVERIFY(!m_log.isEmpty());
}

void TestConnectGuard::defaultAddressesAreRefusedAndNoted_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("noted");
    QTest::newRow("web service") << "127.0.0.1" << 18080 << QByteArray("connected to 127.0.0.1:18080");
    QTest::newRow("object storage") << "127.0.0.1" << 18090 << QByteArray("connected to 127.0.0.1:18090");
    QTest::newRow("localhost") << "localhost" << 18080 << QByteArray(":18080");
    QTest::newRow("IPv6 loopback") << "::1" << 18090 << QByteArray("connected to ::1:18090");
}

// Refused whether or not something listens there (run.sh's services may).
void TestConnectGuard::defaultAddressesAreRefusedAndNoted()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, noted);
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    QVERIFY(!socket.waitForConnected(3000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
    const QByteArray log = readFile(m_log);
    QVERIFY2(log.contains(noted), log.constData());
    QVERIFY(log.contains("test_connectguard"));
}

void TestConnectGuard::otherAddressesConnect()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(socket.waitForConnected(3000));
    QVERIFY(!QFile::exists(m_log));
}

QTEST_MAIN(TestConnectGuard)
#include "test_connectguard.moc"
