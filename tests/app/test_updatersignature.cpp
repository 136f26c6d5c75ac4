#include "TestSupport.h"
#include "UpdaterSignature.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Keys are made once with the openssl command line; each case signs or damages files.
class TestUpdaterSignature : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verify_data();
    void verify();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestUpdaterSignature::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QByteArray program(200000, '\0');
    for (int i = 0; i < program.size(); ++i)
        program[i] = char(i * 7 + i / 251);
    QVERIFY(writeFile(path(QStringLiteral("BKUpdater.exe")), program));
    program[123456] = char(program[123456] ^ 1);
    QVERIFY(writeFile(path(QStringLiteral("tampered.exe")), program));

    QVERIFY(runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path("rsa.key")}));
    QVERIFY(runOpenssl({"pkey", "-in", path("rsa.key"), "-pubout", "-out", path("rsa.pem")}));
    QVERIFY(runOpenssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path("ec.key")}));
    QVERIFY(runOpenssl({"pkey", "-in", path("ec.key"), "-pubout", "-out", path("ec.pem")}));
    QVERIFY(
        runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path("other.key")}));
    QVERIFY(runOpenssl({"pkey", "-in", path("other.key"), "-pubout", "-out", path("other.pem")}));
    QVERIFY(runOpenssl({"genpkey", "-algorithm", "ED25519", "-out", path("ed.key")}));
    QVERIFY(runOpenssl({"pkey", "-in", path("ed.key"), "-pubout", "-out", path("ed.pem")}));
    for (const char *k : {"rsa", "ec"}) {
        QVERIFY(runOpenssl({"dgst", "-sha256", "-sign", path(QString("%1.key").arg(k)), "-out",
                            path(QString("%1.sig").arg(k)), path("BKUpdater.exe")}));
    }
    QVERIFY(runOpenssl({"dgst", "-sha1", "-sign", path("rsa.key"), "-out", path("sha1.sig"), path("BKUpdater.exe")}));
    const QByteArray sig = readFile(path("rsa.sig"));
    QVERIFY(!sig.isEmpty());
    QVERIFY(writeFile(path(QStringLiteral("truncated.sig")), sig.left(sig.size() - 1)));
    QVERIFY(writeFile(path(QStringLiteral("empty.sig")), QByteArray()));
    QVERIFY(writeFile(path(QStringLiteral("huge.sig")), sig.repeated(20)));
    // Within a file larger than its kind may be, each sound: a key, then zeros; a program one
    // byte beyond what a download may write (sparse), signed.
    QVERIFY(writeFile(path(QStringLiteral("padded.pem")), readFile(path("rsa.pem"))));
    QVERIFY(QFile::resize(path(QStringLiteral("padded.pem")), (1 << 16) + 1));
    QVERIFY(writeFile(path(QStringLiteral("large.exe")), program));
    QVERIFY(QFile::resize(path(QStringLiteral("large.exe")), (qint64(1) << 30) + 1));
    QVERIFY(runOpenssl({"dgst", "-sha256", "-sign", path("rsa.key"), "-out", path("large.sig"), path("large.exe")}));
    QVERIFY(writeFile(path(QStringLiteral("garbage.pem")),
                      "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n"));
}

void TestUpdaterSignature::verify_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");
    QTest::newRow("rsa") << "BKUpdater.exe"
                         << "rsa.sig"
                         << "rsa.pem" << true;
    QTest::newRow("ec") << "BKUpdater.exe"
                        << "ec.sig"
                        << "ec.pem" << true;
    QTest::newRow("tampered file") << "tampered.exe"
                                   << "rsa.sig"
                                   << "rsa.pem" << false;
    QTest::newRow("other key") << "BKUpdater.exe"
                               << "rsa.sig"
                               << "other.pem" << false;
    QTest::newRow("ec signature, rsa key") << "BKUpdater.exe"
                                           << "ec.sig"
                                           << "rsa.pem" << false;
    QTest::newRow("sha1 signature") << "BKUpdater.exe"
                                    << "sha1.sig"
                                    << "rsa.pem" << false;
    QTest::newRow("truncated signature") << "BKUpdater.exe"
                                         << "truncated.sig"
                                         << "rsa.pem" << false;
    QTest::newRow("empty signature") << "BKUpdater.exe"
                                     << "empty.sig"
                                     << "rsa.pem" << false;
    QTest::newRow("oversized signature") << "BKUpdater.exe"
                                         << "huge.sig"
                                         << "rsa.pem" << false;
    QTest::newRow("missing signature") << "BKUpdater.exe"
                                       << "none.sig"
                                       << "rsa.pem" << false;
    QTest::newRow("missing file") << "none.exe"
                                  << "rsa.sig"
                                  << "rsa.pem" << false;
    QTest::newRow("missing key") << "BKUpdater.exe"
                                 << "rsa.sig"
                                 << "none.pem" << false;
    QTest::newRow("garbage key") << "BKUpdater.exe"
                                 << "rsa.sig"
                                 << "garbage.pem" << false;
    QTest::newRow("private key as public") << "BKUpdater.exe"
                                           << "rsa.sig"
                                           << "rsa.key" << false;
    QTest::newRow("a key file larger than a key") << "BKUpdater.exe"
                                                  << "rsa.sig"
                                                  << "padded.pem" << false;
    QTest::newRow("a program larger than a download may be") << "large.exe"
                                                             << "large.sig"
                                                             << "rsa.pem" << false;
    QTest::newRow("unsupported key type") << "BKUpdater.exe"
                                          << "rsa.sig"
                                          << "ed.pem" << false;
}

void TestUpdaterSignature::verify()
{
    QFETCH(QString, file);
    QFETCH(QString, signature);
    QFETCH(QString, key);
    QFETCH(bool, valid);
    QString error = QStringLiteral("unchanged");
    QCOMPARE(UpdaterSignature::verify(path(file), path(signature), path(key), &error), valid);
    QCOMPARE(error.isEmpty(), valid);
}

QTEST_GUILESS_MAIN(TestUpdaterSignature)
#include "test_updatersignature.moc"
