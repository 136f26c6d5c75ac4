#include "ApiOssCppServer.h"
#include "OssClient.h"
#include "OssEndpoint.h"
#include "OssSigner.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <thread>
#include <unistd.h>

// The storage client against the local object-storage service: byte-exact round
// trips, refused credentials, broken transfers, and resumable uploads.
class TestOssClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signatureOfPublishedExample();
    void endpoints_data();
    void endpoints();
    void roundTrip_data();
    void roundTrip();
    void publicBucketReadsWithoutKey();
    void refused_data();
    void refused();
    void brokenDownloadKeepsOldFile_data();
    void brokenDownloadKeepsOldFile();
    void slowBodyStillArrives();
    void uploadOfMissingFileFails();
    void serverChecksRequests_data();
    void serverChecksRequests();
    void resumableUploadContinuesAfterFailedPart();
    void resumableUploadRestartsWhenFileChanged();
    void resumableUploadSurvivesDamagedCheckpoint_data();
    void resumableUploadSurvivesDamagedCheckpoint();
    void resumableUploadSendsAtMostThreeParts();
    void resumableUploadKeepsPartsAboveServiceMinimum();
    void requestOnAClosedKeptConnectionGoesAgain_data();
    void requestOnAClosedKeptConnectionGoesAgain();
    void twoThreadsTransferAtOnce();
    void answersBoundedByWhatIsHeld_data();
    void answersBoundedByWhatIsHeld();
    void tricklingAnswerEndsAfterTheStallTime();
    void uploadsReadOnlyFilesOfTheirOwn_data();
    void uploadsReadOnlyFilesOfTheirOwn();
    void transfersEndAtTheProgramsEnd_data();
    void transfersEndAtTheProgramsEnd();

private:
    void writeDeployment(const QString &keyId, const QString &secret);
    QString makeFile(const QString &name, qint64 size, quint32 seed);
    QByteArray read(const QString &path) const;
    QString logText() const;
    QString newLogText() const;
    QJsonArray requests(const QByteArray &method, const QString &subResource = QString()) const;
    QStringList checkpoints() const;

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_server;
    qint64 m_logStart = 0;
};

static const char *kKeyId = "BRASKOTESTKEY001";
static const char *kSecret = "BraskoTestSecret0123456789wxyz";

void TestOssClient::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // the log echo
    m_app = new TestAppDir;
    // The other services: none.
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY2(m_server.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_server.output()));
    writeDeployment(QLatin1String(kKeyId), QLatin1String(kSecret));
}

void TestOssClient::cleanupTestCase()
{
    m_server.stop();
    delete m_app;
}

void TestOssClient::init()
{
    QVERIFY(m_server.reset());
    writeDeployment(QLatin1String(kKeyId), QLatin1String(kSecret));
    ApiOssCppServer::setResumablePartSize(1 << 20);
    ApiOssCppServer::setStallTimeoutSec(60);
    ApiOssCppServer::setMaxDownloadBytes(0);
    m_logStart = logText().size();
}

void TestOssClient::cleanup()
{
    // The checkpoint of an upload that failed: the next test starts without it.
    for (const QString &name : checkpoints())
        QFile::remove(m_app->filePath(name));
}

void TestOssClient::writeDeployment(const QString &keyId, const QString &secret)
{
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), m_server.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssAccessKeyId"), keyId);
    ini.setValue(QStringLiteral("Deployment/OssAccessKeySecret"), secret);
    ini.sync();
}

QString TestOssClient::makeFile(const QString &name, qint64 size, quint32 seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(gen.generate() & 0xff);
    const QString path = m_app->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    return path;
}

QByteArray TestOssClient::read(const QString &path) const
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString TestOssClient::logText() const
{
    return QString::fromLocal8Bit(appLog(m_app->path()));
}

QString TestOssClient::newLogText() const
{
    return logText().mid(int(m_logStart));
}

QJsonArray TestOssClient::requests(const QByteArray &method, const QString &subResource) const
{
    QJsonArray out;
    for (const QJsonValue &v : m_server.requestLog()) {
        const QJsonObject e = v.toObject();
        if (e.value("method").toString().toLatin1() == method &&
            (subResource.isEmpty() || e.value("query").toString().contains(subResource)))
            out.append(e);
    }
    return out;
}

QStringList TestOssClient::checkpoints() const
{
    return QDir(m_app->path()).entryList({"*.ucp"}, QDir::Files);
}

void TestOssClient::signatureOfPublishedExample()
{
    // The example of the protocol's documentation.
    const OssSigner::Headers headers{{"Content-MD5", "ODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM="},
                                     {"Content-Type", "text/html"},
                                     {"Date", "Thu, 17 Nov 2005 18:49:58 GMT"},
                                     {"X-OSS-Meta-Author", "foo@bar.com"},
                                     {"X-OSS-Magic", "abracadabra"},
                                     {"Content-Disposition", "attachment"}};
    const OssSigner signer{QStringLiteral("44CF9590006BF252F707"),
                           QStringLiteral("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV")};
    QCOMPARE(
        signer.authorization("PUT", headers, QStringLiteral("oss-example"), QStringLiteral("nelson"), QByteArray()),
        QByteArray("OSS 44CF9590006BF252F707:26NBxoKdsyly4EDv6inkoDft/yA="));
    QCOMPARE(OssSigner::httpDate(QDateTime(QDate(2005, 11, 17), QTime(18, 49, 58), Qt::UTC)),
             QByteArray("Thu, 17 Nov 2005 18:49:58 GMT"));
}

void TestOssClient::endpoints_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("loopback URL: path style")
        << "http://127.0.0.1:18090"
        << "a b/c+d.jpg" << QByteArray("http://127.0.0.1:18090/brasko/a%20b/c%2Bd.jpg");
    QTest::newRow("host:port without scheme: https") << "127.0.0.1:9000"
                                                     << "k" << QByteArray("https://127.0.0.1:9000/brasko/k");
    QTest::newRow("named host: virtual-hosted")
        << "oss-region.example.com"
        << "upgradePackage/BKUpdater.exe"
        << QByteArray("https://brasko.oss-region.example.com/upgradePackage/BKUpdater.exe");
    QTest::newRow("localhost: path style") << "http://localhost:1"
                                           << "k" << QByteArray("http://localhost:1/brasko/k");
    QTest::newRow("not usable") << "ftp://x"
                                << "k" << QByteArray();
}

void TestOssClient::endpoints()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, key);
    QFETCH(QByteArray, url);
    const OssEndpoint e = OssEndpoint::parse(endpoint);
    QCOMPARE(e.isValid(), !url.isEmpty());
    if (e.isValid())
        QCOMPARE(e.url(QStringLiteral("brasko"), key), url);
}

void TestOssClient::roundTrip_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("resumable");
    QTest::newRow("empty") << qint64(0) << false;
    QTest::newRow("one byte") << qint64(1) << false;
    QTest::newRow("odd size") << qint64(65537) << false;
    QTest::newRow("resumable, below one part") << qint64(1000) << true;
    QTest::newRow("resumable, 3 parts and a tail") << qint64(3 * (1 << 20) + 17) << true;
}

void TestOssClient::roundTrip()
{
    QFETCH(qint64, size);
    QFETCH(bool, resumable);
    const QString source = makeFile(QStringLiteral("source.bin"), size, quint32(size));
    const QString key = QStringLiteral("upgradePackage/round trip %1.bin").arg(size);
    ApiOssCppServer oss;
    QVERIFY(resumable ? oss.ResumableUploadObject(source, key, QStringLiteral("brasko"))
                      : oss.UpLoadFileToOSS(source, key, QStringLiteral("brasko")));
    const QString target = m_app->filePath(QStringLiteral("target.bin"));
    QVERIFY(oss.GetObjectToFile(target, key));
    QCOMPARE(read(target), read(source));
    // What is fetched (a cloud page, an update) is the user's alone.
    QCOMPARE(QFileInfo(target).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // The upload (single request, or the multipart start) carried the header.
    const QJsonArray starts = resumable && size > (1 << 20) ? requests("POST", "uploads") : requests("PUT");
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).toObject().value("headers").toObject().value("Content-Disposition").toString(),
             QStringLiteral("attachment"));
    QVERIFY(checkpoints().isEmpty());

    const QString sep = QStringLiteral("----------------------oss msg------------------------");
    const QString first = resumable ? QStringLiteral("ResumableUploadObject successed \n")
                                    : QStringLiteral("UpLoadFileToOSS successed \n");
    const QString log = newLogText();
    QVERIFY2(log.contains(sep + QLatin1Char('\n')), qPrintable(log));
    // A success logs what is known: no empty code and message, the storage's request id.
    const QString requestId = QStringLiteral("requestId : [0-9A-F]{24} \n");
    QVERIFY2(QRegularExpression(QRegularExpression::escape(first) + requestId).match(log).hasMatch(), qPrintable(log));
    QVERIFY2(
        QRegularExpression(QStringLiteral("GetObjectToFile success %1 \n").arg(size) + requestId).match(log).hasMatch(),
        qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("code :  \n")) && !log.contains(QLatin1String("message :  \n")),
             qPrintable(log));
}

void TestOssClient::publicBucketReadsWithoutKey()
{
    const QString source = makeFile(QStringLiteral("page.jpg"), 5000, 7);
    ApiOssCppServer oss;
    QVERIFY(
        oss.UpLoadFileToOSS(source, QStringLiteral("BraskoSaves/20261214/P-1/1/1.jpg"), QStringLiteral("braskosave")));
    HttpResult r =
        httpRequest("GET", m_server.baseUrl() + QStringLiteral("/braskosave/BraskoSaves/20261214/P-1/1/1.jpg"));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, read(source));
    QVERIFY(oss.UpLoadFileToOSS(source, QStringLiteral("private.jpg"), QStringLiteral("brasko")));
    r = httpRequest("GET", m_server.baseUrl() + QStringLiteral("/brasko/private.jpg"));
    QCOMPARE(r.status, 403);
    QVERIFY(r.body.contains("<Code>AccessDenied</Code>"));
}

void TestOssClient::refused_data()
{
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("code");
    const QString wrongSecret = QStringLiteral("WrongSecretWrongSecret01234567");
    // The storage on this machine must prove the key before anything is sent.
    QTest::newRow("wrong secret, download") << kKeyId << wrongSecret << true << "not proven";
    QTest::newRow("wrong secret, upload") << kKeyId << wrongSecret << false << "not proven";
    QTest::newRow("unknown key id") << "BRASKOUNKNOWN001" << QString(kSecret) << false << "not proven";
    QTest::newRow("missing object") << kKeyId << QString(kSecret) << true << "NoSuchKey";
}

void TestOssClient::refused()
{
    QFETCH(QString, keyId);
    QFETCH(QString, secret);
    QFETCH(bool, download);
    QFETCH(QString, code);
    writeDeployment(keyId, secret);
    const QString local = makeFile(QStringLiteral("previous.bin"), 300, 3);
    const QByteArray before = read(local);
    ApiOssCppServer oss;
    if (download)
        QVERIFY(!oss.GetObjectToFile(local, QStringLiteral("upgradePackage/absent.bin")));
    else
        QVERIFY(!oss.UpLoadFileToOSS(local, QStringLiteral("x.bin"), QStringLiteral("braskosave")));
    QCOMPARE(read(local), before);

    const QString log = newLogText();
    if (code == QLatin1String("not proven")) {
        // The storage of this machine does not prove that key: it is asked for a missing object
        // with it and with another, and the file is never sent.
        QVERIFY2(log.contains((download ? QStringLiteral("GetObjectToFile fail \n")
                                        : QStringLiteral("UpLoadFileToOSS fail \n")) +
                              QStringLiteral("code : ClientError \nmessage : not sent: the storage on %1 does not "
                                             "prove the key of the deployment settings (it answered 403 to the key "
                                             "and 403 to another) \n")
                                  .arg(m_server.baseUrl().mid(7))),
                 qPrintable(log));
        const QJsonArray asked = m_server.requestLog();
        QCOMPARE(asked.size(), 2);
        for (const QJsonValue &request : asked) {
            QCOMPARE(request.toObject().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
            QVERIFY(request.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("/.key-check-")));
        }
    } else {
        QVERIFY2(log.contains((download ? QStringLiteral("GetObjectToFile fail \n")
                                        : QStringLiteral("UpLoadFileToOSS fail \n")) +
                              QStringLiteral("code : %1 \nmessage : ").arg(code)),
                 qPrintable(log));
        QVERIFY2(QRegularExpression(QStringLiteral("requestId : [0-9A-F]{24} \n")).match(log).hasMatch(),
                 qPrintable(log));
    }
    const QString whole = logText();
    QVERIFY(!whole.contains(QLatin1String(kSecret)));
    QVERIFY(!whole.contains(QStringLiteral("WrongSecret")));
}

void TestOssClient::brokenDownloadKeepsOldFile_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("body cut in half") << QJsonObject{{"mode", "cut"}, {"path", "/brasko/"}};
    QTest::newRow("HTTP 500") << QJsonObject{{"mode", "status"}, {"status", 500}, {"path", "/brasko/"}};
    QTest::newRow("no answer (stall time-out)")
        << QJsonObject{{"mode", "hang"}, {"delayMs", 6000}, {"path", "/brasko/"}};
}

void TestOssClient::brokenDownloadKeepsOldFile()
{
    QFETCH(QJsonObject, fault);
    const QString source = makeFile(QStringLiteral("new.bin"), 200000, 11);
    ApiOssCppServer oss;
    QVERIFY(oss.UpLoadFileToOSS(source, QStringLiteral("upgradePackage/upgradePatch.zip"), QStringLiteral("brasko")));
    QDir().mkpath(m_app->filePath(QStringLiteral("dl")));
    const QString target = m_app->filePath(QStringLiteral("dl/temp.zip"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("previous package");
    f.close();

    ApiOssCppServer::setStallTimeoutSec(2);
    QVERIFY(m_server.setFault(fault));
    QElapsedTimer t;
    t.start();
    QVERIFY(!oss.GetObjectToFile(target, QStringLiteral("upgradePackage/upgradePatch.zip")));
    QVERIFY(t.elapsed() < 5000);
    QCOMPARE(read(target), QByteArray("previous package"));
    QCOMPARE(QDir(m_app->filePath(QStringLiteral("dl"))).entryList(QDir::Files), QStringList{"temp.zip"});
    QVERIFY(newLogText().contains(QStringLiteral("GetObjectToFile fail \n")));
}

void TestOssClient::slowBodyStillArrives()
{
    const QString source = makeFile(QStringLiteral("slow.bin"), 40000, 21);
    ApiOssCppServer oss;
    QVERIFY(oss.UpLoadFileToOSS(source, QStringLiteral("slow.bin"), QStringLiteral("brasko")));
    // 4 KiB every 50 ms: slow, but never still long enough for the stall time-out.
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "slow"}, {"delayMs", 50}, {"path", "/brasko/slow.bin"}}));
    ApiOssCppServer::setStallTimeoutSec(1);
    QElapsedTimer t;
    t.start();
    QVERIFY(oss.GetObjectToFile(m_app->filePath(QStringLiteral("slow.back")), QStringLiteral("slow.bin")));
    QVERIFY(t.elapsed() >= 400);
    QCOMPARE(read(m_app->filePath(QStringLiteral("slow.back"))), read(source));
}

void TestOssClient::uploadOfMissingFileFails()
{
    ApiOssCppServer oss;
    const QString missing = m_app->filePath(QStringLiteral("no-such-recording.mp4"));
    QVERIFY(!oss.UpLoadFileToOSS(missing, QStringLiteral("k.mp4"), QStringLiteral("braskosave")));
    QVERIFY(!oss.ResumableUploadObject(missing, QStringLiteral("k.mp4"), QStringLiteral("braskosave")));
    QVERIFY(requests("PUT").isEmpty());
    QVERIFY(checkpoints().isEmpty());
    const QString log = newLogText();
    QVERIFY(log.contains(QStringLiteral("UpLoadFileToOSS fail \ncode : ClientError \n")));
    QVERIFY(log.contains(QStringLiteral("ResumableUploadObject fail \ncode : ClientError \n")));
}

void TestOssClient::serverChecksRequests_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("dateOffsetSec");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("good signature") << QByteArray("PUT") << "/braskosave/ok.bin" << 0 << true << 200 << "";
    QTest::newRow("date 20 minutes off") << QByteArray("PUT") << "/braskosave/ok.bin" << -1200 << true << 403
                                         << "RequestTimeTooSkewed";
    QTest::newRow("anonymous write") << QByteArray("PUT") << "/braskosave/ok.bin" << 0 << false << 403
                                     << "AccessDenied";
    QTest::newRow("unknown bucket") << QByteArray("GET") << "/nobucket/a" << 0 << true << 404 << "NoSuchBucket";
    QTest::newRow("key leaving the bucket")
        << QByteArray("GET") << "/braskosave/..%2F..%2Fx" << 0 << true << 400 << "InvalidObjectName";
    QTest::newRow("unknown upload") << QByteArray("GET") << "/braskosave/a?uploadId=ABCDEF" << 0 << true << 404
                                    << "NoSuchUpload";
}

void TestOssClient::serverChecksRequests()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, dateOffsetSec);
    QFETCH(bool, sign);
    QFETCH(int, status);
    QFETCH(QString, code);

    const QUrl url(m_server.baseUrl() + path);
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    const QByteArray date = OssSigner::httpDate(QDateTime::currentDateTimeUtc().addSecs(dateOffsetSec));
    request.setRawHeader("Date", date);
    request.setRawHeader("Content-Type", "application/octet-stream");
    if (sign) {
        const QString decoded = url.path(QUrl::FullyDecoded);
        const int slash = decoded.indexOf(QLatin1Char('/'), 1);
        const QByteArray query = url.query().toLatin1();
        const OssSigner signer{QString::fromLatin1(kKeyId), QString::fromLatin1(kSecret)};
        request.setRawHeader("Authorization",
                             signer.authorization(method,
                                                  {{"Date", date}, {"Content-Type", "application/octet-stream"}},
                                                  decoded.mid(1, slash - 1), decoded.mid(slash + 1), query));
    }
    QNetworkReply *reply = nam.sendCustomRequest(request, method, QByteArray("body"));
    QVERIFY(waitUntil([&] { return reply->isFinished(); }, 5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QByteArray body = reply->readAll();
    const QByteArray requestId = reply->rawHeader("x-oss-request-id");
    QCOMPARE(requestId.size(), 24);
    if (!code.isEmpty()) {
        QVERIFY2(body.contains("<Code>" + code.toLatin1() + "</Code>"), body.constData());
        QVERIFY2(body.contains("<RequestId>" + requestId + "</RequestId>"), body.constData());
    }
    delete reply;
}

void TestOssClient::resumableUploadContinuesAfterFailedPart()
{
    const QString source = makeFile(QStringLiteral("recording.mp4"), 3 << 20, 42);
    const QString key = QStringLiteral("BraskoSaves/20261214/P-1/RecordVideo/20261214101010.mp4");
    QVERIFY(m_server.control(QStringLiteral("oss-fault"), QJsonObject{{"failPart", 2}, {"count", 1}}));
    ApiOssCppServer oss;
    QVERIFY(!oss.ResumableUploadObject(source, key, QStringLiteral("brasko")));
    QCOMPARE(checkpoints().size(), 1);
    QVERIFY(newLogText().contains(QStringLiteral("ResumableUploadObject fail \ncode : InternalError \n")));

    QVERIFY(m_server.reset());
    QVERIFY(oss.ResumableUploadObject(source, key, QStringLiteral("brasko")));
    QCOMPARE(requests("POST", "uploads").size(), 0); // same upload continued
    QCOMPARE(requests("GET", "uploadId").size(), 1); // after asking which parts arrived
    const QJsonArray parts = requests("PUT", "partNumber=");
    QVERIFY(!parts.isEmpty());
    for (const QJsonValue &p : parts)
        QVERIFY2(!p.toObject().value("query").toString().contains("partNumber=1&"), "part 1 was sent again");
    QVERIFY(checkpoints().isEmpty());
    const QString target = m_app->filePath(QStringLiteral("back.mp4"));
    QVERIFY(oss.GetObjectToFile(target, key));
    QCOMPARE(read(target), read(source));
}

void TestOssClient::resumableUploadRestartsWhenFileChanged()
{
    const QString source = makeFile(QStringLiteral("changing.mp4"), 3 << 20, 5);
    const QString key = QStringLiteral("changing.mp4");
    QVERIFY(m_server.control(QStringLiteral("oss-fault"), QJsonObject{{"failPart", 3}, {"count", 1}}));
    ApiOssCppServer oss;
    QVERIFY(!oss.ResumableUploadObject(source, key, QStringLiteral("brasko")));
    QCOMPARE(checkpoints().size(), 1);

    makeFile(QStringLiteral("changing.mp4"), (3 << 20) + 10, 6); // new content, new size
    QVERIFY(m_server.reset());
    QVERIFY(oss.ResumableUploadObject(source, key, QStringLiteral("brasko")));
    QCOMPARE(requests("POST", "uploads").size(), 1);
    QCOMPARE(requests("PUT", "partNumber=").size(), 4);
    QVERIFY(checkpoints().isEmpty());
    const QString target = m_app->filePath(QStringLiteral("changed.back"));
    QVERIFY(oss.GetObjectToFile(target, key));
    QCOMPARE(read(target), read(source));
}

void TestOssClient::resumableUploadSurvivesDamagedCheckpoint_data()
{
    // One field of the checkpoint replaced by a value of another type or out of range.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("size as text") << "size" << QByteArray("\"3145728\"");
    QTest::newRow("size beyond 64 bits") << "size" << QByteArray("1e30");
    QTest::newRow("file as object") << "file" << QByteArray("{}");
    QTest::newRow("upload id as number") << "uploadId" << QByteArray("7");
    QTest::newRow("parts as object") << "parts" << QByteArray("{\"number\": 1}");
    QTest::newRow("part number as text") << "parts" << QByteArray("[{\"number\": \"1\", \"etag\": \"x\"}]");
    QTest::newRow("part size beyond 64 bits")
        << "parts" << QByteArray("[{\"number\": 1, \"etag\": \"x\", \"size\": -1e300}]");
}

void TestOssClient::resumableUploadSurvivesDamagedCheckpoint()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    const QString source = makeFile(QStringLiteral("damaged.mp4"), 3 << 20, 9);
    const QString key = QStringLiteral("damaged.mp4");
    QVERIFY(m_server.control(QStringLiteral("oss-fault"), QJsonObject{{"failPart", 2}, {"count", 1}}));
    ApiOssCppServer oss;
    QVERIFY(!oss.ResumableUploadObject(source, key, QStringLiteral("brasko")));
    QCOMPARE(checkpoints().size(), 1);
    const QString checkpoint = m_app->filePath(checkpoints().first());
    QJsonObject record = QJsonDocument::fromJson(read(checkpoint)).object();
    QVERIFY(record.contains(field));
    record.remove(field);
    QByteArray text = QJsonDocument(record).toJson(QJsonDocument::Compact);
    text.insert(text.size() - 1, ",\"" + field.toUtf8() + "\":" + value);
    QFile file(checkpoint);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    QVERIFY(m_server.reset());
    QVERIFY(oss.ResumableUploadObject(source, key, QStringLiteral("brasko")));
    QVERIFY(checkpoints().isEmpty());
    const QString target = m_app->filePath(QStringLiteral("damaged.back"));
    QVERIFY(oss.GetObjectToFile(target, key));
    QCOMPARE(read(target), read(source));
}

void TestOssClient::resumableUploadSendsAtMostThreeParts()
{
    const QString source = makeFile(QStringLiteral("long.mp4"), 9 << 20, 9);
    // The nine parts (not the requests that start and complete the upload) wait at the service
    // until three wait: it sees every part the client has in flight at once.
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "gather"},
                                          {"together", 3},
                                          {"delayMs", 10000},
                                          {"after", 1},
                                          {"count", 9},
                                          {"path", "/braskosave/long"}}));
    ApiOssCppServer oss;
    QVERIFY2(oss.ResumableUploadObject(source, QStringLiteral("long.mp4"), QStringLiteral("braskosave")),
             qPrintable(newLogText()));
    const HttpResult stats =
        httpRequest("POST", m_server.baseUrl() + QStringLiteral("/__control/oss-stats"), "{}", "application/json");
    QCOMPARE(QJsonDocument::fromJson(stats.body).object().value("maxPartsInFlight").toInt(), 3);
    QCOMPARE(requests("PUT", "partNumber=").size(), 9);
}

void TestOssClient::resumableUploadKeepsPartsAboveServiceMinimum()
{
    // The service refuses parts under 100 KiB but the last: a smaller setting is raised to that.
    ApiOssCppServer::setResumablePartSize(1000);
    const QString source = makeFile(QStringLiteral("small parts.mp4"), 250000, 13);
    ApiOssCppServer oss;
    QVERIFY2(oss.ResumableUploadObject(source, QStringLiteral("small parts.mp4"), QStringLiteral("brasko")),
             qPrintable(newLogText()));
    QCOMPARE(requests("PUT", "partNumber=").size(), 3);
    QVERIFY(checkpoints().isEmpty());
    const QString target = m_app->filePath(QStringLiteral("small parts.back"));
    QVERIFY(oss.GetObjectToFile(target, QStringLiteral("small parts.mp4")));
    QCOMPARE(read(target), read(source));
}

// The service closes a connection kept idle for a while, and a request sent on it just then
// gets no answer: it goes once more on a new connection (a part with its bytes read again from
// its offset). One dropped on the new connection as well fails.
void TestOssClient::requestOnAClosedKeptConnectionGoesAgain_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("drops");
    QTest::newRow("a part") << "part" << 1;
    QTest::newRow("completing the upload") << "complete" << 1;
    QTest::newRow("dropped on the new connection too") << "complete" << 2;
}

void TestOssClient::requestOnAClosedKeptConnectionGoesAgain()
{
    QFETCH(QString, request);
    QFETCH(int, drops);
    const QString bucket = QStringLiteral("brasko");
    const QString key = QStringLiteral("kept.bin");
    const qint64 size = 150000, partSize = 102400;
    const QString source = makeFile(key, size, 17);
    const OssEndpoint endpoint = OssEndpoint::parse(m_server.baseUrl());
    // The dropped request is the next one on the connection client keeps; other sends the rest.
    OssClient client(endpoint, QLatin1String(kKeyId), QLatin1String(kSecret));
    OssClient other(endpoint, QLatin1String(kKeyId), QLatin1String(kSecret));
    QString uploadId;
    QVERIFY(client.initiateMultipartUpload(bucket, key, {}, &uploadId).success);
    QList<OssPart> parts;
    auto sendPart = [&](OssClient &c, int number) {
        const qint64 offset = (number - 1) * partSize;
        OssPart part;
        part.number = number;
        part.size = qMin(partSize, size - offset);
        const OssOutcome o = c.uploadPart(bucket, key, uploadId, number, source, offset, part.size);
        part.etag = o.etag;
        parts.append(part);
        return o;
    };
    const bool part = request == QLatin1String("part");
    QVERIFY(sendPart(other, 1).success);
    if (!part)
        QVERIFY(sendPart(other, 2).success);

    QVERIFY(m_server.setFault(QJsonObject{{"mode", "drop"}, {"path", "/brasko/" + key}, {"count", drops}}));
    const OssOutcome o = part ? sendPart(client, 2) : client.completeMultipartUpload(bucket, key, uploadId, parts);
    QVERIFY2(o.success == (drops == 1), qPrintable(o.code + QLatin1Char(' ') + o.message));
    QCOMPARE((part ? requests("PUT", "partNumber=2&") : requests("POST", "uploadId=")).size(), 2);
    if (!o.success)
        return;
    if (part)
        QVERIFY(other.completeMultipartUpload(bucket, key, uploadId, parts).success);
    const QString target = m_app->filePath(QStringLiteral("kept.back"));
    QVERIFY(ApiOssCppServer().GetObjectToFile(target, key));
    QCOMPARE(read(target), read(source));
}

void TestOssClient::twoThreadsTransferAtOnce()
{
    const QString a = makeFile(QStringLiteral("a.bin"), 2500000, 1);
    const QString b = makeFile(QStringLiteral("b.bin"), 1500000, 2);
    bool okA = true, okB = true;
    auto work = [this](const QString &source, const QString &name, bool *ok) {
        ApiOssCppServer oss;
        for (int i = 0; i < 4; ++i) {
            const QString key = QStringLiteral("%1-%2").arg(name).arg(i);
            *ok = *ok && (i % 2 ? oss.ResumableUploadObject(source, key, QStringLiteral("brasko"))
                                : oss.UpLoadFileToOSS(source, key, QStringLiteral("brasko")));
            *ok = *ok && oss.GetObjectToFile(m_app->filePath(name + QStringLiteral(".back")), key);
        }
    };
    std::thread ta(work, a, QStringLiteral("a"), &okA);
    std::thread tb(work, b, QStringLiteral("b"), &okB);
    ta.join();
    tb.join();
    QVERIFY(okA);
    QVERIFY(okB);
    QCOMPARE(read(m_app->filePath(QStringLiteral("a.back"))), read(a));
    QCOMPARE(read(m_app->filePath(QStringLiteral("b.back"))), read(b));
}

// Answers that never end: each call fails as soon as it holds more than its bound, says so in
// the log, and the process's memory stays small; a failed download leaves the old file.
void TestOssClient::answersBoundedByWhatIsHeld_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("logged");
    QTest::newRow("download") << "get"
                              << "the object is larger than 4194304 bytes, the most a download takes";
    QTest::newRow("answer to an upload") << "put"
                                         << "the answer is larger than 1048576 bytes";
    QTest::newRow("answer to starting a multipart upload") << "resumable"
                                                           << "the answer is larger than 1048576 bytes";
}

void TestOssClient::answersBoundedByWhatIsHeld()
{
    QFETCH(QString, call);
    QFETCH(QString, logged);
    const QString source = makeFile(QStringLiteral("endless.bin"), 3 << 20, 5);
    const QString key = QStringLiteral("upgradePackage/endless.zip");
    ApiOssCppServer oss;
    QVERIFY(oss.UpLoadFileToOSS(source, key, QStringLiteral("brasko")));
    const QString target = m_app->filePath(QStringLiteral("dl/endless.zip"));
    QDir(m_app->filePath(QStringLiteral("dl"))).removeRecursively();
    QDir().mkpath(m_app->filePath(QStringLiteral("dl")));
    QVERIFY(writeFile(target, "previous package"));
    ApiOssCppServer::setMaxDownloadBytes(4 << 20);
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "endless"}, {"path", "/brasko/" + key}}));

    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryBytes();
    bool done = false;
    if (call == QLatin1String("get"))
        done = oss.GetObjectToFile(target, key);
    else if (call == QLatin1String("put"))
        done = oss.UpLoadFileToOSS(source, key, QStringLiteral("brasko"));
    else
        done = oss.ResumableUploadObject(source, key, QStringLiteral("brasko"));
    const qint64 grown = peakMemoryBytes() - before;
    QVERIFY(!done);
    const QString log = newLogText();
    QVERIFY2(log.contains(logged), qPrintable(log));
    QVERIFY2(grown < 24 * 1024 * 1024, qPrintable(QStringLiteral("the peak grew by %1 bytes").arg(grown)));
    QCOMPARE(read(target), QByteArray("previous package"));
    QCOMPARE(QDir(m_app->filePath(QStringLiteral("dl"))).entryList(QDir::Files), QStringList{"endless.zip"});
}

// A storage that answers a byte every half second holds an upload no longer than the stall
// time: a transfer slower than the floor ends.
void TestOssClient::tricklingAnswerEndsAfterTheStallTime()
{
    const QString source = makeFile(QStringLiteral("page.jpg"), 20000, 8);
    const QString key = QStringLiteral("BraskoSaves/20261214/P-1/MyBlackBoard/1.jpg");
    // 40 bytes, one every 500 ms: the answer would end after 20 s.
    QVERIFY(m_server.setFault(
        QJsonObject{{"mode", "drip"}, {"delayMs", 500}, {"bytes", 40}, {"path", "/braskosave/" + key}}));
    ApiOssCppServer::setStallTimeoutSec(2);
    ApiOssCppServer oss;
    QElapsedTimer t;
    t.start();
    QVERIFY(!oss.UpLoadFileToOSS(source, key, QStringLiteral("braskosave")));
    QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
    const QString log = newLogText();
    QVERIFY2(log.contains(QStringLiteral("code : ClientError:28 \n")), qPrintable(log));
}

void TestOssClient::uploadsReadOnlyFilesOfTheirOwn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a second hard link to a private file") << "hard link"
                                                          << "the file has more than one link";
    QTest::newRow("a symbolic link to a private file") << "symbolic link"
                                                       << "not a regular file";
}

// A name in an uploaded folder that leads to a file elsewhere (a private file of the user's,
// linked there) is never sent, neither whole nor in parts.
void TestOssClient::uploadsReadOnlyFilesOfTheirOwn()
{
    QFETCH(QString, how);
    QFETCH(QString, logged);
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("private.bin"));
    QVERIFY(writeFile(secret, QByteArray(300000, 's')));
    const QString named = m_app->filePath(QStringLiteral("linked.jpg"));
    QFile::remove(named);
    if (how == QLatin1String("hard link"))
        QVERIFY(::link(QFile::encodeName(secret).constData(), QFile::encodeName(named).constData()) == 0);
    else
        QVERIFY(QFile::link(secret, named));
    ApiOssCppServer::setResumablePartSize(102400); // sent in parts
    ApiOssCppServer oss;
    QVERIFY(!oss.UpLoadFileToOSS(named, QStringLiteral("linked.jpg"), QStringLiteral("braskosave")));
    QVERIFY(!oss.ResumableUploadObject(named, QStringLiteral("linked.jpg"), QStringLiteral("braskosave")));
    QVERIFY(m_server.requestLog().isEmpty());
    const QString log = newLogText();
    QVERIFY2(log.count(logged) == 2, qPrintable(log));
    QVERIFY(QFile::exists(secret));
    QFile::remove(named);
}

void TestOssClient::transfersEndAtTheProgramsEnd_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("an upload the storage holds unanswered")
        << QByteArray("PUT") << QJsonObject{{"mode", "hang"}, {"path", "/brasko/held/"}};
    QTest::newRow("a download the storage answers a byte at a time")
        << QByteArray("GET") << QJsonObject{{"mode", "drip"}, {"delayMs", 500}, {"path", "/brasko/held/"}};
}

// At the program's end a transfer the storage holds ends at once, well before its stall time,
// and no other starts (nothing of it reaches the storage); allowed again, they work as before.
void TestOssClient::transfersEndAtTheProgramsEnd()
{
    QFETCH(QByteArray, method);
    QFETCH(QJsonObject, fault);
    const auto allowAgain = qScopeGuard([] { OssClient::setTransfersStopped(false); });
    const QString source = makeFile(QStringLiteral("held.jpg"), 20000, 31);
    const QString key = QStringLiteral("held/1.jpg");
    const QString bucket = ApiOssCppServer::ossBucketName();
    const QString target = m_app->filePath(QStringLiteral("held.back"));
    QFile::remove(target);
    ApiOssCppServer oss;
    if (method == "GET")
        QVERIFY(oss.UpLoadFileToOSS(source, key, bucket));
    QVERIFY(m_server.setFault(fault));
    auto transfer = [&] {
        return method == "PUT" ? oss.UpLoadFileToOSS(source, key, bucket) : oss.GetObjectToFile(target, key);
    };
    std::atomic<bool> ended{false};
    bool done = true;
    std::thread held([&] {
        done = transfer();
        ended = true;
    });
    const auto join = qScopeGuard([&] {
        OssClient::setTransfersStopped(true);
        held.join();
    });
    QVERIFY(waitUntil([&] { return !requests(method).isEmpty(); }, kWorkTimeoutMs));
    QElapsedTimer sinceStop;
    sinceStop.start();
    OssClient::setTransfersStopped(true);
    // Its stall time is a minute.
    QVERIFY(waitUntil([&] { return ended.load(); }, 20000));
    QVERIFY2(sinceStop.elapsed() < 20000, qPrintable(QString::number(sinceStop.elapsed())));
    QVERIFY(!done);
    QVERIFY(!QFile::exists(target));
    QVERIFY2(newLogText().contains(QString::fromLatin1(OssClient::kStoppedMessage)), qPrintable(newLogText()));

    QVERIFY(m_server.reset());
    QVERIFY(!transfer());
    QVERIFY(m_server.requestLog().isEmpty());
    OssClient::setTransfersStopped(false);
    QVERIFY(transfer());
    if (method == "PUT")
        QVERIFY(oss.GetObjectToFile(target, key));
    QCOMPARE(read(target), read(source));
}

QTEST_GUILESS_MAIN(TestOssClient)
#include "test_ossclient.moc"
