// The storage service's XML answers are read only when they nest no deeper than the answers
// do (well within the bound): a deeper answer, as a hostile server sends one, is read as no
// answer of its kind, at once, without handing it to the XML library.
#include "OssClient.h"
#include "OssEndpoint.h"
#include "OssOutcome.h"
#include "OssXmlAnswer.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestOssXmlAnswer : public QObject
{
    Q_OBJECT
private slots:
    void nesting_data();
    void nesting();
};

namespace {
// body wrapped in depth - 1 more elements.
QByteArray nested(const QByteArray &body, int depth)
{
    return QByteArray("<Wrap>").repeated(depth - 1) + body + QByteArray("</Wrap>").repeated(depth - 1);
}
} // namespace

void TestOssXmlAnswer::nesting_data()
{
    QTest::addColumn<int>("depth"); // of the innermost element read
    QTest::addColumn<bool>("read");
    // <Error><Code>: two deep as the service sends it.
    QTest::newRow("as the service answers") << 2 << true;
    QTest::newRow("at the bound") << OssXmlAnswer::maxDepth << true;
    QTest::newRow("one beyond") << OssXmlAnswer::maxDepth + 1 << false;
    // Beyond what the XML library itself would take (within the answers' megabyte): it is never
    // asked.
    QTest::newRow("60,000 deep") << 60000 << false;
}

void TestOssXmlAnswer::nesting()
{
    QFETCH(int, depth);
    QFETCH(bool, read);
    // Each answer with its fields nested depth deep (the outermost stays the answer's element).
    const QByteArray error =
        "<Error>" + nested("<Code>AccessDenied</Code><Message>denied</Message><RequestId>R1</RequestId>", depth - 1) +
        "</Error>";
    const QByteArray initiate = "<InitiateMultipartUploadResult>" + nested("<UploadId>U1</UploadId>", depth - 1) +
                                "</InitiateMultipartUploadResult>";
    const QByteArray parts = "<ListPartsResult>" +
                             nested("<IsTruncated>false</IsTruncated>", depth - 1) +
                             "<Part><PartNumber>1</PartNumber><ETag>\"E1\"</ETag><Size>5</Size></Part>"
                             "</ListPartsResult>";
    QElapsedTimer clock;
    clock.start();
    OssOutcome outcome;
    OssXmlAnswer::readError(error, &outcome);
    // Nested, the fields are no fields of the answer (only what the answer holds itself is read);
    // the answer as a whole is read when within the bound.
    QCOMPARE(outcome.code, depth == 2 ? QStringLiteral("AccessDenied") : QString());
    QCOMPARE(OssXmlAnswer::uploadId(initiate), depth == 2 ? QStringLiteral("U1") : QString());
    QList<OssPart> list;
    int next = -1;
    QCOMPARE(OssXmlAnswer::readPartList(parts, &list, &next), read);
    QCOMPARE(list.size(), read ? 1 : 0);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

    // The same error from the storage stand-in, as a client meets it.
    QTemporaryDir store;
    LocalServerProcess server;
    QVERIFY(server.startObjectStorage(store.path(), QStringLiteral("BRASKOTESTKEY001"),
                                      QStringLiteral("BraskoTestSecret0123456789wxyz")));
    const QByteArray flat = "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code><Message>denied</Message>" +
                            nested("<RequestId>R2</RequestId>", depth - 1) + "</Error>";
    QVERIFY(server.setFault(QJsonObject{{"mode", "status"},
                                        {"status", 403},
                                        {"path", "/brasko/deep"},
                                        {"body", QString::fromLatin1(flat)}}));
    OssClient client(OssEndpoint::parse(server.baseUrl()), QStringLiteral("BRASKOTESTKEY001"),
                     QStringLiteral("BraskoTestSecret0123456789wxyz"));
    const OssOutcome answered = client.deleteObject(QStringLiteral("brasko"), QStringLiteral("deep"));
    QVERIFY(!answered.success);
    QCOMPARE(answered.code, read ? QStringLiteral("AccessDenied") : QStringLiteral("ServerError:403"));
}

QTEST_GUILESS_MAIN(TestOssXmlAnswer)
#include "test_ossxmlanswer.moc"
