// The web-service stand-in answers the user information as the service does: a nickname and
// the full address of a head image that it serves itself, at the address the program used.
#include "TestSupport.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

class TestWebService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void userInformationNamesItsAvatar_data();
    void userInformationNamesItsAvatar();

private:
    // POSTs the user-information form with this Host header; the reply's body.
    QByteArray askUserInformation(const QByteArray &host);

    LocalServerProcess m_web;
};

void TestWebService::initTestCase()
{
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
}

QByteArray TestWebService::askUserInformation(const QByteArray &host)
{
    const QByteArray form = "unionid=u-1001";
    QTcpSocket socket;
    socket.connectToHost(m_web.host(), quint16(m_web.port()));
    if (!socket.waitForConnected(3000))
        return QByteArray();
    socket.write("POST /brasko/weixin/getwxinfobywxid HTTP/1.1\r\nHost: " + host +
                 "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 QByteArray::number(form.size()) + "\r\nConnection: close\r\n\r\n" + form);
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

void TestWebService::userInformationNamesItsAvatar_data()
{
    QTest::addColumn<QString>("host"); // %1: the port
    QTest::addColumn<QString>("avatarHost");
    QTest::newRow("its address") << "127.0.0.1:%1"
                                 << "127.0.0.1:%1";
    QTest::newRow("a name of it") << "localhost:%1"
                                  << "localhost:%1";
    // What is no host name is not written into the answer.
    QTest::newRow("no host name") << "a\"b/c?d:%1"
                                  << "127.0.0.1:%1";
}

void TestWebService::userInformationNamesItsAvatar()
{
    QFETCH(QString, host);
    QFETCH(QString, avatarHost);
    const QByteArray body = askUserInformation(host.arg(m_web.port()).toLatin1());
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), 0);
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // The start bar shows up to six characters of the nickname.
    const QString nickname = data.value(QStringLiteral("nickname")).toString();
    QVERIFY2(!nickname.isEmpty() && nickname.size() <= 6, body.constData());
    const QString avatar = data.value(QStringLiteral("headimgurl")).toString();
    QCOMPARE(avatar, QStringLiteral("http://%1/clouddisk/avatar.png").arg(avatarHost.arg(m_web.port())));

    // It serves the picture it names (a name of it resolves to the same server).
    const HttpResult picture = httpRequest("GET", avatar);
    QCOMPARE(picture.status, 200);
    const QImage image = QImage::fromData(picture.body, "PNG");
    QCOMPARE(image.size(), QSize(132, 132));
}

QTEST_GUILESS_MAIN(TestWebService)
#include "test_webservice.moc"
