// The program makes its own files private (umask 077), and the programs it starts for the user
// (the opener, the updater, a restart: attached or on their own) run with the umask he started
// it with, so that what they make for him is as he would have it.
#include "PrivateFiles.h"
#include "SystemOpener.h"
#include "TestSupport.h"
#include "UserProcess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestUserProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ownFilesArePrivate();
    void startedProgramsGetHisUmask_data();
    void startedProgramsGetHisUmask();
    void detachedStartFailures_data();
    void detachedStartFailures();

private:
    QTemporaryDir m_dir;
};

void TestUserProcess::initTestCase()
{
    // The user's own umask, then the program's start.
    umask(022);
    PrivateFiles::setUp();
}

void TestUserProcess::ownFilesArePrivate()
{
    const QString file = m_dir.filePath(QStringLiteral("own"));
    QVERIFY(writeFile(file, "x"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("own folder"))));
    struct stat st = {};
    QVERIFY(stat(QFile::encodeName(file).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(stat(QFile::encodeName(m_dir.filePath(QStringLiteral("own folder"))).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestUserProcess::startedProgramsGetHisUmask_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("attached") << "attached";
    QTest::newRow("on its own (updater, restart)") << "detached";
    QTest::newRow("the desktop's opener") << "opener";
}

void TestUserProcess::startedProgramsGetHisUmask()
{
    QFETCH(QString, how);
    const QString report = m_dir.filePath(how + QStringLiteral(".umask"));
    const QString script = m_dir.filePath(QStringLiteral("bin/xdg-open"));
    // Writes its umask, its working folder and a file of its own.
    QVERIFY(writeFile(script, QStringLiteral("#!/bin/sh\n{ umask; pwd; } > '%1.tmp'\n: > '%1.made'\nmv '%1.tmp' '%1'\n")
                                  .arg(report)
                                  .toUtf8()));
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (how == QLatin1String("attached")) {
        UserProcess p;
        p.start(script, QStringList());
        QVERIFY(p.waitForFinished(10000));
    } else if (how == QLatin1String("detached")) {
        QString why;
        QVERIFY2(UserProcess::startDetached(script, {}, m_dir.path(), &why), qPrintable(why));
    } else {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", m_dir.filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + path);
        SystemOpener::open(QUrl(QStringLiteral("https://example.invalid/")));
        qputenv("PATH", path);
    }
    QVERIFY(waitUntil([&] { return QFile::exists(report); }, 10000));
    const QList<QByteArray> lines = readFile(report).split('\n');
    QCOMPARE(lines.value(0), QByteArray("0022"));
    if (how == QLatin1String("detached"))
        QCOMPARE(lines.value(1), QFile::encodeName(m_dir.path()));
    struct stat st = {};
    QVERIFY(stat(QFile::encodeName(report + QStringLiteral(".made")).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
}

void TestUserProcess::detachedStartFailures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "/no/such/program"
                             << ""
                             << "/no/such/program could not be started: ";
    QTest::newRow("a name, not a path") << "sh"
                                        << ""
                                        << "sh is not an absolute path";
    QTest::newRow("no such working folder") << "/bin/true"
                                            << "/no/such/folder"
                                            << "/bin/true could not be started: ";
}

void TestUserProcess::detachedStartFailures()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QString why;
    QVERIFY(!UserProcess::startDetached(program, {}, folder, &why));
    QVERIFY2(why.startsWith(reason), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestUserProcess)
#include "test_userprocess.moc"
