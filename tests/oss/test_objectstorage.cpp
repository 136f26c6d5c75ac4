#include "OssClient.h"
#include "OssSigner.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QtTest>

// Multipart uploads against the local object-storage service, which must refuse
// what the real service refuses: small parts before the last, unknown or
// mismatched parts, parts out of order; and name objects with the same ETags.
class TestObjectStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void singlePutEtagIsBodyMd5();
    void completeMultipart_data();
    void completeMultipart();
    void keySecretSources_data();
    void keySecretSources();

private:
    struct Answer
    {
        int status = 0;
        QByteArray etag;
        QByteArray body;
    };
    // A signed request without a body, straight to the service.
    Answer signedRequest(const QByteArray &method, const QString &key) const;
    static Answer signedRequest(const QString &baseUrl, const QByteArray &method, const QString &key,
                                const QString &secret);
    QByteArray makeData(int size, quint32 seed) const;
    static QByteArray quotedMd5(const QByteArray &data);

    QTemporaryDir m_store;
    QTemporaryDir m_local;
    LocalServerProcess m_server;
};

static const char *kKeyId = "BRASKOTESTKEY001";
static const char *kSecret = "BraskoTestSecret0123456789wxyz";
static const char *kBucket = "brasko";

void TestObjectStorage::initTestCase()
{
    QVERIFY2(m_server.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_server.output()));
}

void TestObjectStorage::cleanupTestCase()
{
    m_server.stop();
}

TestObjectStorage::Answer TestObjectStorage::signedRequest(const QByteArray &method, const QString &key) const
{
    return signedRequest(m_server.baseUrl(), method, key, QLatin1String(kSecret));
}

TestObjectStorage::Answer TestObjectStorage::signedRequest(const QString &baseUrl, const QByteArray &method,
                                                           const QString &key, const QString &secret)
{
    const QByteArray date = OssSigner::httpDate();
    const OssSigner signer{QString::fromLatin1(kKeyId), secret};
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/%1/%2").arg(QLatin1String(kBucket), key)));
    request.setRawHeader("Date", date);
    request.setRawHeader("Authorization",
                         signer.authorization(method, {{"Date", date}}, QLatin1String(kBucket), key, QByteArray()));
    QNetworkAccessManager nam;
    QNetworkReply *reply = method == "HEAD" ? nam.head(request) : nam.sendCustomRequest(request, method);
    Answer a;
    if (!waitUntil([&] { return reply->isFinished(); }, 5000))
        return a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.etag = reply->rawHeader("ETag");
    a.body = reply->readAll();
    delete reply;
    return a;
}

QByteArray TestObjectStorage::makeData(int size, quint32 seed) const
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (int i = 0; i < size; ++i)
        data[i] = char(gen.generate() & 0xff);
    return data;
}

QByteArray TestObjectStorage::quotedMd5(const QByteArray &data)
{
    return '"' + QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper() + '"';
}

void TestObjectStorage::singlePutEtagIsBodyMd5()
{
    const QByteArray data = makeData(150000, 3);
    const QString path = m_local.filePath(QStringLiteral("single.bin"));
    QVERIFY(writeFile(path, data));
    OssClient client(OssEndpoint::parse(m_server.baseUrl()), QLatin1String(kKeyId), QLatin1String(kSecret));
    const OssOutcome o = client.putObjectFromFile(QLatin1String(kBucket), QStringLiteral("single.bin"), path);
    QVERIFY2(o.success, qPrintable(o.code));
    QCOMPARE(o.etag, quotedMd5(data));
    const Answer head = signedRequest("HEAD", QStringLiteral("single.bin"));
    QCOMPARE(head.status, 200);
    QCOMPARE(head.etag, quotedMd5(data));
}

// The storage's secret never stands on its command line, where every local account reads it:
// it comes from the environment or from a file only its owner may read.
void TestObjectStorage::keySecretSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("message");
    QTest::newRow("environment") << "env" << true << "";
    QTest::newRow("file of mode 0600") << "file600" << true << "";
    QTest::newRow("file readable by others") << "file644" << false << "readable by nobody else";
    QTest::newRow("file through a link") << "link" << false << "cannot open the key secret file";
    QTest::newRow("command line") << "argument" << false << "--key-secret is refused";
}

void TestObjectStorage::keySecretSources()
{
    QFETCH(QString, source);
    QFETCH(bool, starts);
    QFETCH(QString, message);
    const QString secret = QStringLiteral("SecretOf_") + source;
    QTemporaryDir root, keys;
    const QString file = keys.filePath(QStringLiteral("secret"));
    QVERIFY(writeFile(file, secret.toLatin1() + '\n'));
    QVERIFY(QFile::setPermissions(file, source == QLatin1String("file644")
                                            ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
                                            : QFile::ReadOwner | QFile::WriteOwner));
    const QString link = keys.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(file, link));
    QStringList args{QStringLiteral("--root"), root.path(), QStringLiteral("--key-id"), QLatin1String(kKeyId)};
    LocalServerProcess server;
    bool started = false;
    if (source == QLatin1String("env")) {
        started = server.startObjectStorage(root.path(), QLatin1String(kKeyId), secret);
    } else {
        if (source == QLatin1String("argument"))
            args << QStringLiteral("--key-secret") << secret;
        else
            args << QStringLiteral("--key-secret-file") << (source == QLatin1String("link") ? link : file);
        started = server.start(QStringLiteral("object-storage"), args);
    }
    QCOMPARE(started, starts);
    if (!starts) {
        QVERIFY2(server.output().contains(message), qPrintable(server.output()));
        return;
    }
    // A missing object is 404 to the right key, 403 to any other.
    QCOMPARE(signedRequest(server.baseUrl(), "HEAD", QStringLiteral("missing.bin"), secret).status, 404);
    QCOMPARE(signedRequest(server.baseUrl(), "HEAD", QStringLiteral("missing.bin"), QLatin1String(kSecret)).status,
             403);
}

void TestObjectStorage::completeMultipart_data()
{
    // sizes: the parts uploaded as 1..n; listed: the part numbers named on completion
    // (empty: all, in order); wrongEtag: a listed part named with another ETag.
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<int>("wrongEtag");
    QTest::addColumn<QString>("code");
    const int min = 102400;
    QTest::newRow("2 parts of 100 KiB") << QList<int>{min, min} << QList<int>{} << 0 << "";
    QTest::newRow("3 parts, the last of 1 byte") << QList<int>{min, 150000, 1} << QList<int>{} << 0 << "";
    QTest::newRow("one small part alone") << QList<int>{5} << QList<int>{} << 0 << "";
    QTest::newRow("small part left out of the list") << QList<int>{min, 5000, 120000} << QList<int>{1, 3} << 0 << "";
    QTest::newRow("first part 1 byte short") << QList<int>{min - 1, min} << QList<int>{} << 0 << "EntityTooSmall";
    QTest::newRow("small middle part") << QList<int>{min, 5000, min} << QList<int>{} << 0 << "EntityTooSmall";
    QTest::newRow("wrong ETag of part 2") << QList<int>{min, min} << QList<int>{} << 2 << "InvalidPart";
    QTest::newRow("part never uploaded") << QList<int>{min, min} << QList<int>{1, 2, 3} << 0 << "InvalidPart";
    QTest::newRow("parts out of order") << QList<int>{min, min} << QList<int>{2, 1} << 0 << "InvalidPartOrder";
    QTest::newRow("part listed twice") << QList<int>{min, min} << QList<int>{1, 1, 2} << 0 << "InvalidPartOrder";
}

void TestObjectStorage::completeMultipart()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, listed);
    QFETCH(int, wrongEtag);
    QFETCH(QString, code);
    if (listed.isEmpty()) {
        for (int n = 1; n <= sizes.size(); ++n)
            listed.append(n);
    }
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString key = QStringLiteral("multipart/%1.bin").arg(tag);
    const QString bucket = QLatin1String(kBucket);

    // The parts lie one after another in a local file.
    QList<QByteArray> parts;
    QByteArray whole;
    for (int i = 0; i < sizes.size(); ++i) {
        parts.append(makeData(sizes.at(i), quint32(100 + i)));
        whole += parts.last();
    }
    const QString path = m_local.filePath(QStringLiteral("parts.bin"));
    QVERIFY(writeFile(path, whole));

    OssClient client(OssEndpoint::parse(m_server.baseUrl()), QLatin1String(kKeyId), QLatin1String(kSecret));
    QString uploadId;
    QVERIFY(client.initiateMultipartUpload(bucket, key, {}, &uploadId).success);
    QList<OssPart> uploaded;
    qint64 offset = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const OssOutcome o = client.uploadPart(bucket, key, uploadId, i + 1, path, offset, parts.at(i).size());
        QVERIFY2(o.success, qPrintable(o.code));
        QCOMPARE(o.etag, quotedMd5(parts.at(i))); // a part's ETag is its MD5
        uploaded.append(OssPart{i + 1, o.etag, parts.at(i).size()});
        offset += parts.at(i).size();
    }

    QList<OssPart> named;
    for (int n : listed) {
        OssPart p;
        p.number = n;
        p.etag = n <= uploaded.size() ? uploaded.at(n - 1).etag : quotedMd5(QByteArray::number(n));
        if (n == wrongEtag)
            p.etag = quotedMd5("not this part");
        named.append(p);
    }
    const OssOutcome done = client.completeMultipartUpload(bucket, key, uploadId, named);
    const Answer head = signedRequest("HEAD", key);

    if (code.isEmpty()) {
        QVERIFY2(done.success, qPrintable(done.code + QLatin1Char(' ') + done.message));
        // MD5 of the listed parts' binary MD5s, upper-case hex, "-" and their count.
        QByteArray digests, content;
        for (int n : listed) {
            digests += QCryptographicHash::hash(parts.at(n - 1), QCryptographicHash::Md5);
            content += parts.at(n - 1);
        }
        const QByteArray expected = '"' + QCryptographicHash::hash(digests, QCryptographicHash::Md5).toHex().toUpper() +
                                    '-' + QByteArray::number(listed.size()) + '"';
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<ETag>([^<]*)</ETag>")).match(QString::fromUtf8(done.body));
        QVERIFY2(m.hasMatch(), done.body.constData());
        QCOMPARE(m.captured(1).replace(QLatin1String("&quot;"), QLatin1String("\"")).toLatin1(), expected);
        QCOMPARE(head.status, 200);
        QCOMPARE(head.etag, expected);
        const Answer get = signedRequest("GET", key);
        QCOMPARE(get.status, 200);
        QCOMPARE(get.etag, expected);
        QVERIFY(get.body == content);
        return;
    }

    QVERIFY(!done.success);
    QCOMPARE(done.httpStatus, 400L);
    QCOMPARE(done.code, code);
    QCOMPARE(done.requestId.size(), 24);
    QVERIFY2(done.body.contains("<RequestId>" + done.requestId.toLatin1() + "</RequestId>"), done.body.constData());
    QVERIFY2(done.body.contains("<HostId>"), done.body.constData());
    // Nothing was written, and the upload still holds every part.
    QCOMPARE(head.status, 404);
    QList<OssPart> held;
    QVERIFY(client.listParts(bucket, key, uploadId, &held).success);
    QCOMPARE(held.size(), uploaded.size());
    for (int i = 0; i < held.size(); ++i) {
        QCOMPARE(held.at(i).etag, uploaded.at(i).etag);
        QCOMPARE(held.at(i).size, uploaded.at(i).size);
    }
    QVERIFY(client.abortMultipartUpload(bucket, key, uploadId).success);
}

QTEST_GUILESS_MAIN(TestObjectStorage)
#include "test_objectstorage.moc"
