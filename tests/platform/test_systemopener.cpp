// The desktop's opener, a stand-in found on PATH: what it is handed, and how its failures are
// told.
#include "SystemOpener.h"
#include "TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestSystemOpener : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opens_data();
    void opens();
    void missingOpenerIsTold();

private:
    // The stand-in "xdg-open": records its arguments (whole), then runs body.
    void writeOpener(const QString &body);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path;
};

void TestSystemOpener::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = qgetenv("PATH");
    qputenv("PATH", m_dir->filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + m_path);
}

void TestSystemOpener::cleanup()
{
    qputenv("PATH", m_path);
}

void TestSystemOpener::writeOpener(const QString &body)
{
    const QString path = m_dir->filePath(QStringLiteral("bin/xdg-open"));
    QVERIFY(writeFile(path, recordingScript(m_dir->filePath(QStringLiteral("opened")), body)));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestSystemOpener::opens_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("failure"); // empty: opened
    QTest::newRow("opened") << "exit 0"
                            << "";
    // Some desktops keep the opener running while the program it started runs.
    QTest::newRow("opened, the opener stays") << "sleep 3"
                                              << "";
    QTest::newRow("no program for it") << "exit 3"
                                       << "%1 ended with code 3";
    QTest::newRow("the action failed") << "exit 4"
                                       << "%1 ended with code 4";
    QTest::newRow("the opener crashed") << "kill -SEGV $$"
                                        << "%1 crashed";
}

void TestSystemOpener::opens()
{
    QFETCH(QString, body);
    QFETCH(QString, failure);
    writeOpener(body);
    const QString folder = m_dir->filePath(QStringLiteral("a folder with spaces & 中文"));
    QVERIFY(QDir().mkpath(folder));
    SystemOpener *opener = SystemOpener::open(QUrl::fromLocalFile(folder));
    QSignalSpy failed(opener, &SystemOpener::failed);
    QSignalSpy destroyed(opener, &QObject::destroyed);
    QVERIFY(waitUntil([&] { return QFile::exists(m_dir->filePath(QStringLiteral("opened"))); }, 30000));
    // One argument: the address, encoded.
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("opened"))), QUrl::fromLocalFile(folder).toEncoded() + '\n');
    if (failure.isEmpty()) {
        QVERIFY(!failed.wait(1000));
    } else {
        QVERIFY(failed.count() == 1 || failed.wait(30000));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), failure.arg(m_dir->filePath(QStringLiteral("bin/xdg-open"))));
    }
    // It frees itself once the opener has ended.
    QVERIFY(destroyed.count() == 1 || destroyed.wait(30000));
}

void TestSystemOpener::missingOpenerIsTold()
{
    // A PATH without any opener.
    qputenv("PATH", m_dir->filePath(QStringLiteral("bin")).toLocal8Bit());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("bin"))));
    SystemOpener *opener = SystemOpener::open(QUrl::fromLocalFile(m_dir->path()));
    QSignalSpy failed(opener, &SystemOpener::failed);
    QSignalSpy destroyed(opener, &QObject::destroyed);
    QVERIFY(failed.count() == 1 || failed.wait(30000));
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("no opener (xdg-open) is installed"));
    QVERIFY(destroyed.count() == 1 || destroyed.wait(30000));
}

QTEST_GUILESS_MAIN(TestSystemOpener)
#include "test_systemopener.moc"
