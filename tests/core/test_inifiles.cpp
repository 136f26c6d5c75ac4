// The program's INI files (its settings, its deployment, the device's record) are measured
// before they are read: one larger than any of them is (a sparse file of a gigabyte) is not
// read at all; the program goes on at once with the defaults and a log line, and the file
// stays: set aside where the program would write in its place, as it is where it never writes.
#include "AppFolder.h"
#include "Deployment.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestIniFiles : public QObject
{
    Q_OBJECT
private slots:
    void boundedBeforeRead_data();
    void boundedBeforeRead();
};

namespace {
const qint64 kGigabyte = qint64(1) << 30;

// An INI file of exactly bytes: the keys, then comment lines up to the size.
QByteArray padded(const QByteArray &keys, qint64 bytes)
{
    QByteArray out = keys;
    while (out.size() < bytes)
        out += QByteArray(qMin<qint64>(bytes - out.size(), 80) - 1, ';') + '\n';
    return out;
}

// The files in dir whose names start with name (the file and what was set aside beside it).
QStringList beside(const QDir &dir, const QString &name)
{
    QStringList files = dir.entryList(QStringList(name + QLatin1Char('*')), QDir::Files, QDir::Name);
    files.removeAll(name + QStringLiteral(".lock"));
    return files;
}
} // namespace

void TestIniFiles::boundedBeforeRead_data()
{
    QTest::addColumn<QString>("file"); // "config", "deployment", "record"
    QTest::addColumn<qint64>("bytes"); // the file's size; beyond a megabyte: sparse
    QTest::addColumn<bool>("read");
    const qint64 bound = Settings::maxFileBytes;
    QTest::newRow("settings of a gigabyte") << "config" << kGigabyte << false;
    QTest::newRow("settings at the bound") << "config" << bound << true;
    QTest::newRow("settings a byte beyond") << "config" << bound + 1 << false;
    QTest::newRow("deployment of a gigabyte") << "deployment" << kGigabyte << false;
    QTest::newRow("deployment at the bound") << "deployment" << bound << true;
    QTest::newRow("deployment a byte beyond") << "deployment" << bound + 1 << false;
    // The device id is read once a process.
    QTest::newRow("the device's record of a gigabyte") << "record" << kGigabyte << false;
}

void TestIniFiles::boundedBeforeRead()
{
    QFETCH(QString, file);
    QFETCH(qint64, bytes);
    QFETCH(bool, read);
    TestAppDir app;
    const QString storedId = QStringLiteral("P-00000000-1111-2222-3333-444444444444");
    QString path;
    QByteArray keys;
    if (file == QLatin1String("config")) {
        path = app.filePath(QStringLiteral("config.ini"));
        keys = "[Options]\nAppLanguage=31\n";
    } else if (file == QLatin1String("deployment")) {
        path = app.filePath(QStringLiteral("deployment.ini"));
        keys = "[Deployment]\nWebServiceBaseUrl=http://stored.invalid:8080\n";
    } else {
        path = app.filePath(QStringLiteral("xdg-config/vnor/vnor_brsk.conf"));
        keys = "[install]\ninstall_uuid=" + storedId.toUtf8().toHex().toUpper() + "\n";
    }
    QVERIFY(writeFile(path, padded(keys, qMin(bytes, Settings::maxFileBytes))));
    if (bytes > Settings::maxFileBytes)
        QVERIFY(QFile::resize(path, bytes)); // sparse beyond what was written
    const QDir dir = QFileInfo(path).dir();
    const QString name = QFileInfo(path).fileName();
    QVERIFY(resetPeakMemory());
    const qint64 memoryBefore = peakMemoryBytes();

    if (file == QLatin1String("config")) {
        Settings settings;
        QCOMPARE(settings.appLanguage(), read ? 31 : 0);
        // What is set now is kept, in a new file where the refused one stood.
        settings.setAppLanguage(7);
        settings.sync();
        QCOMPARE(Settings().appLanguage(), 7);
    } else if (file == QLatin1String("deployment")) {
        QCOMPARE(Deployment::webServiceBaseUrl(),
                 read ? QStringLiteral("http://stored.invalid:8080") : Deployment::defaultValue("WebServiceBaseUrl"));
    } else {
        const QString id = AppFolder::deviceId();
        QVERIFY(id.startsWith(QLatin1String("P-")) && id != storedId);
        QCOMPARE(AppFolder::deviceId(), id);
    }
    // Nothing of a refused file was held in memory.
    QVERIFY2(peakMemoryBytes() - memoryBefore < 64 << 20, qPrintable(QString::number(peakMemoryBytes())));

    const QByteArray log = appLog(app.path());
    const QStringList files = beside(dir, name);
    if (read) {
        QCOMPARE(files, QStringList(name));
        QVERIFY2(!log.contains(name.toUtf8()), log.constData());
        return;
    }
    const QString refused =
        QStringLiteral("%1 holds %2 bytes, more than %3").arg(path).arg(bytes).arg(Settings::maxFileBytes);
    QVERIFY2(log.contains(refused.toUtf8()), log.constData());
    if (file == QLatin1String("deployment")) {
        // Never written by the program: it stays where it is, as it is.
        QCOMPARE(files, QStringList(name));
        QCOMPARE(QFileInfo(path).size(), bytes);
        return;
    }
    // Set aside whole, and a new file in its place.
    QCOMPARE(files.size(), 2);
    const QString aside = files.value(1);
    QVERIFY2(aside.startsWith(name + QStringLiteral(".refused-")), qPrintable(aside));
    QCOMPARE(QFileInfo(dir.filePath(aside)).size(), bytes);
    QFile kept(dir.filePath(aside));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.read(keys.size()), keys);
    QVERIFY(QFileInfo(path).size() < 1024);
    QVERIFY2(log.contains(aside.toUtf8()), log.constData());
}

QTEST_GUILESS_MAIN(TestIniFiles)
#include "test_inifiles.moc"
