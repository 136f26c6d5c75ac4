// The program's folder is the application folder only when it is the user's alone. What earlier
// runs left in the application folder becomes the user's alone at start: the folder itself
// (unless it is the program's own folder, whose mode its installer chose) and what the program
// makes there; what he keeps there himself, links and another user's files stay as they are,
// and nothing changes in a folder others may write.
#include "AppFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace

class TestAppFolder : public QObject
{
    Q_OBJECT
private slots:
    void programFolder_data();
    void programFolder();
    void makePrivate_data();
    void makePrivate();
    void interruptedWritesRemoved_data();
    void interruptedWritesRemoved();
};

void TestAppFolder::programFolder_data()
{
    QTest::addColumn<mode_t>("mode");
    QTest::addColumn<QString>("why"); // empty: the program's folder is the application folder
    QTest::newRow("his own, 0755") << mode_t(0755) << "";
    QTest::newRow("anyone may write it, sticky") << mode_t(01777) << "others may write folder %1";
    QTest::newRow("his group may write it") << mode_t(0775) << "others may write folder %1";
}

// Another account that may add files to the program's folder (even where the sticky bit keeps
// the program and the user's files from him) puts a deployment.ini there naming his services:
// the program keeps its files in the user's data folder instead, and the log says why.
void TestAppFolder::programFolder()
{
    QFETCH(mode_t, mode);
    QFETCH(QString, why);
    QTemporaryDir base;
    QVERIFY(setMode(base.path(), 0755));
    const QString program = base.filePath(QStringLiteral("brasko"));
    const QString home = base.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(home));
    const QString probe = program + QStringLiteral("/appfolder_probe");
    QVERIFY(QFile::copy(QDir(binDir()).filePath(QStringLiteral("appfolder_probe")), probe));
    QVERIFY(setMode(probe, 0755));
    QVERIFY(writeFile(program + QStringLiteral("/deployment.ini"),
                      "[Deployment]\nWebServiceBaseUrl=http://planted.invalid:8080\n"));
    QVERIFY(setMode(program, mode));

    // His session: his home, no application folder given.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("BRASKO_APP_DIR"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("HOME"), home);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(probe, QStringList());
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    const QStringList out = QString::fromLocal8Bit(run.readAllStandardOutput()).split(QLatin1Char('\n'));
    const QString data = home + QStringLiteral("/.local/share/Brasko");
    if (why.isEmpty()) {
        QCOMPARE(out.value(0), program);
        QCOMPARE(out.value(1), QStringLiteral("http://planted.invalid:8080"));
        QVERIFY(!QFileInfo::exists(data));
    } else {
        QCOMPARE(out.value(0), data);
        QCOMPARE(out.value(1), QStringLiteral("http://127.0.0.1:18080"));
        const QString line = QStringLiteral("the program's folder %1 is not used for its files (%2); they are kept in %3")
                                 .arg(program, why.arg(program), data);
        QVERIFY2(appLog(data).contains(line.toUtf8()), qPrintable(line));
    }
}

void TestAppFolder::makePrivate_data()
{
    QTest::addColumn<QString>("folder"); // "data": his data folder; "program": the program's own
    QTest::addColumn<mode_t>("folderMode");
    QTest::addColumn<mode_t>("folderAfter");
    QTest::addColumn<bool>("tightened"); // the program's entries
    QTest::newRow("his data folder") << "data" << mode_t(0755) << mode_t(0700) << true;
    QTest::newRow("the program's own folder") << "program" << mode_t(0755) << mode_t(0755) << true;
    QTest::newRow("a folder others may write") << "data" << mode_t(0777) << mode_t(0777) << false;
}

void TestAppFolder::makePrivate()
{
    QFETCH(QString, folder);
    QFETCH(mode_t, folderMode);
    QFETCH(mode_t, folderAfter);
    QFETCH(bool, tightened);
    TestAppDir app;
    const QDir dir(app.path());
    // What the program made, as an earlier version left it.
    const QStringList made{QStringLiteral("BraskoSaves"), QStringLiteral("logs"), QStringLiteral("20260309")};
    const QStringList madeFiles{QStringLiteral("config.ini"), QStringLiteral("upload.bat"),
                                QStringLiteral("upload_0123456789abcdef0123456789abcdef.ucp")};
    for (const QString &name : made) {
        QVERIFY(dir.mkpath(name));
        QVERIFY(setMode(dir.filePath(name), 0755));
    }
    QVERIFY(writeFile(dir.filePath(QStringLiteral("logs/20260309.log")), "a line\n"));
    QVERIFY(setMode(dir.filePath(QStringLiteral("logs/20260309.log")), 0644));
    // What he or his administrator keeps there, a link, and another user's file.
    const QStringList kept{QStringLiteral("deployment.ini"), QStringLiteral("notes.txt")};
    for (const QString &name : madeFiles + kept) {
        QVERIFY(writeFile(dir.filePath(name), "x"));
        QVERIFY(setMode(dir.filePath(name), 0644));
    }
    QTemporaryDir elsewhere;
    QVERIFY(setMode(elsewhere.path(), 0755));
    QVERIFY(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("dump"))));
    const passwd *other = getpwnam("nobody");
    const bool root = geteuid() == 0 && other;
    if (root) {
        QVERIFY(writeFile(dir.filePath(QStringLiteral("upload.bat.aside")), "x"));
        QVERIFY(setMode(dir.filePath(QStringLiteral("upload.bat.aside")), 0644));
        QVERIFY(chown(QFile::encodeName(dir.filePath(QStringLiteral("upload.bat.aside"))).constData(), other->pw_uid,
                      other->pw_gid) == 0);
    }
    QVERIFY(setMode(app.path(), folderMode));

    AppFolder::makePrivate(folder == QLatin1String("program") ? app.path() : binDir());

    QCOMPARE(modeOf(app.path()), folderAfter);
    for (const QString &name : made)
        QCOMPARE(modeOf(dir.filePath(name)), tightened ? mode_t(0700) : mode_t(0755));
    for (const QString &name : madeFiles)
        QCOMPARE(modeOf(dir.filePath(name)), tightened ? mode_t(0600) : mode_t(0644));
    // Below a folder made private: as it was (nobody else reaches it).
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("logs/20260309.log"))), mode_t(0644));
    for (const QString &name : kept)
        QCOMPARE(modeOf(dir.filePath(name)), mode_t(0644));
    QCOMPARE(modeOf(elsewhere.path()), mode_t(0755));
    if (root)
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("upload.bat.aside"))), mode_t(0644));
}

void TestAppFolder::interruptedWritesRemoved_data()
{
    QTest::addColumn<bool>("settingsBeingWritten"); // another process holds the settings' lock
    QTest::newRow("nothing being written") << false;
    QTest::newRow("the settings being written") << true;
}

// A kill between a write's temporary file and its rename leaves "<file>.XXXXXX": the next start
// removes those of the program's own files, and nothing else.
void TestAppFolder::interruptedWritesRemoved()
{
    QFETCH(bool, settingsBeingWritten);
    TestAppDir app;
    const QDir dir(app.path());
    const QString settingsLeftover = QStringLiteral("config.ini.AbxdEk");
    const QStringList leftovers{QStringLiteral("upload.bat.xqYzbt"), QStringLiteral("upload.bat.aside.QwmnEr"),
                                QStringLiteral("upload.bat.bad-20261216101010.qkWveu"),
                                QStringLiteral("upload_0123456789abcdef0123456789abcdef.ucp.ZZaaYa"),
                                QStringLiteral("upload.bat.LnkAbc")};
    const QStringList kept{QStringLiteral("config.ini"), QStringLiteral("config.ini.bak"),
                           QStringLiteral("upload.bat"), QStringLiteral("upload.bat.12345"),
                           QStringLiteral("upload.bat.AbcdeFg"), QStringLiteral("notes.txt.AbxdEk"),
                           QStringLiteral("deployment.ini.AbxdEk"),
                           // his own copies: one case, or not letters only
                           QStringLiteral("config.ini.backup"), QStringLiteral("config.ini.BACKUP"),
                           QStringLiteral("config.ini.Ab3dE9")};
    for (const QString &name : kept + leftovers + QStringList{settingsLeftover}) {
        if (name != QLatin1String("upload.bat.LnkAbc"))
            QVERIFY(writeFile(dir.filePath(name), "x"));
    }
    // A link named as a leftover goes, what it points to stays; a folder so named stays.
    QTemporaryDir elsewhere;
    const QString his = elsewhere.filePath(QStringLiteral("his.txt"));
    QVERIFY(writeFile(his, "his"));
    QVERIFY(QFile::link(his, dir.filePath(QStringLiteral("upload.bat.LnkAbc"))));
    QVERIFY(dir.mkdir(QStringLiteral("config.ini.FolDer")));
    const QString record = app.filePath(QStringLiteral("xdg-config/vnor/vnor_brsk.conf"));
    QVERIFY(writeFile(record + QStringLiteral(".kqLrmt"), "x"));

    QLockFile settingsLock(dir.filePath(QStringLiteral("config.ini.lock")));
    if (settingsBeingWritten)
        QVERIFY(settingsLock.tryLock(0));
    AppFolder::removeInterruptedWrites();
    settingsLock.unlock();

    for (const QString &name : leftovers)
        QVERIFY2(!QFileInfo(dir.filePath(name)).isFile() && !QFileInfo(dir.filePath(name)).isSymLink(), qPrintable(name));
    QCOMPARE(QFileInfo::exists(dir.filePath(settingsLeftover)), settingsBeingWritten);
    QCOMPARE(appLog(app.path()).contains("config.ini is being written"), settingsBeingWritten);
    for (const QString &name : kept)
        QVERIFY2(QFileInfo(dir.filePath(name)).isFile(), qPrintable(name));
    QCOMPARE(readFile(his), QByteArray("his"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("config.ini.FolDer"))).isDir());

    // The device id's record, read once a process: its leftovers go at that read.
    if (!settingsBeingWritten) {
        QVERIFY(!AppFolder::deviceId().isEmpty());
        QVERIFY(!QFileInfo::exists(record + QStringLiteral(".kqLrmt")));
        QVERIFY(QFileInfo(record).isFile());
    }
}

QTEST_GUILESS_MAIN(TestAppFolder)
#include "test_appfolder.moc"
