// The folder aside where work that cannot be written is kept: on another volume than the work's
// own (a small filesystem of the test's own, in a mount namespace of its own, stands for that),
// the user's own and his alone, never one another account made or can write, never a link, never
// one that others could move away.
#include "AsideFolder.h"
#include "OtherUser.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestAsideFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void onlyAFolderOfHisOwnOnAnotherVolume_data();
    void onlyAFolderOfHisOwnOnAnotherVolume();

private:
    QTemporaryDir m_dir;
};

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

void TestAsideFolder::onlyAFolderOfHisOwnOnAnotherVolume_data()
{
    QTest::addColumn<QString>("first");
    // What is said of the first candidate when it is refused; empty when it is taken.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("missing: made his alone") << "missing" << QString();
    QTest::newRow("his, open to others: made his alone") << "open" << QString();
    QTest::newRow("on the work's own volume") << "same volume" << "lies on the same volume as";
    QTest::newRow("another account's") << "other account" << "does not belong to this user";
    QTest::newRow("a link to a folder of his") << "link" << "is not a folder";
    QTest::newRow("in a folder others may write") << "open parent" << "others may move";
}

void TestAsideFolder::onlyAFolderOfHisOwnOnAnotherVolume()
{
    QFETCH(QString, first);
    QFETCH(QString, refusal);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    SmallDisk disk;
    QVERIFY(disk.mount(m_dir.filePath(tag + QStringLiteral("/disk")), 1024 * 1024, 100));
    const QString work = QDir(disk.path()).filePath(QStringLiteral("BraskoSaves"));
    QVERIFY(QDir().mkpath(work));
    QString candidate = m_dir.filePath(tag + QStringLiteral("/home/.local/state/brasko-held"));
    if (first == QLatin1String("open")) {
        QVERIFY(QDir().mkpath(candidate));
        QVERIFY(chmod(QFile::encodeName(candidate).constData(), 0777) == 0);
    } else if (first == QLatin1String("same volume")) {
        candidate = QDir(disk.path()).filePath(QStringLiteral("brasko-held"));
    } else if (first == QLatin1String("other account")) {
        // Only root may act as another account; as root, what that needs must be here.
        if (geteuid() != 0)
            QSKIP("acting as another account needs root");
        QString why;
        QVERIFY2(OtherUser::available(&why), qPrintable(why));
        QVERIFY(QDir().mkpath(candidate));
        QVERIFY(chmod(QFile::encodeName(candidate).constData(), 0777) == 0);
        QVERIFY(OtherUser::give(candidate));
    } else if (first == QLatin1String("link")) {
        const QString his = m_dir.filePath(tag + QStringLiteral("/his"));
        QVERIFY(QDir().mkpath(his));
        QVERIFY(QDir().mkpath(QFileInfo(candidate).path()));
        QVERIFY(QFile::link(his, candidate));
    } else if (first == QLatin1String("open parent")) {
        QVERIFY(QDir().mkpath(QFileInfo(candidate).path()));
        QVERIFY(chmod(QFile::encodeName(QFileInfo(candidate).path()).constData(), 0777) == 0);
    }
    const QString second = m_dir.filePath(tag + QStringLiteral("/var-tmp/brasko-held-%1").arg(getuid()));
    QVERIFY(QDir().mkpath(QFileInfo(second).path()));

    QStringList refused;
    const QString chosen = AsideFolder::choose({candidate, second}, work, &refused);
    if (refusal.isEmpty()) {
        QCOMPARE(chosen, candidate);
        QVERIFY(refused.isEmpty());
        QCOMPARE(modeOf(candidate), mode_t(0700));
        QCOMPARE(AsideFolder::existing({candidate, second}), QStringList{candidate});
    } else {
        QCOMPARE(chosen, second);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().contains(refusal), qPrintable(refused.first()));
        QCOMPARE(modeOf(second), mode_t(0700));
        // A later start looks only where he alone may enter.
        QCOMPARE(AsideFolder::existing({candidate, second}), QStringList{second});
    }
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestAsideFolder>(argc, argv);
}

#include "test_asidefolder.moc"
