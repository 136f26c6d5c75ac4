// What earlier runs left in the application folder becomes the user's alone at start: the
// folder itself (unless it is the program's own folder, whose mode its installer chose) and
// what the program makes there; what he keeps there himself, links and another user's files
// stay as they are, and nothing changes in a folder others may write.
#include "AppFolder.h"
#include "TestSupport.h"

#include <QDir>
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
    void makePrivate_data();
    void makePrivate();
};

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

QTEST_GUILESS_MAIN(TestAppFolder)
#include "test_appfolder.moc"
