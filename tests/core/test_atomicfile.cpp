#include "AtomicFile.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// A write that does not fit (a full disk, here a file-size limit of the process) fails and
// leaves the old file whole, whether the data fails at once or only in the last flush.
class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void writesAndReplaces();
    void missingParentChainFails();
    void writeThatDoesNotFitKeepsTheOldFile_data();
    void writeThatDoesNotFitKeepsTheOldFile();
};

void TestAtomicFile::writesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day/page.xml"));
    QVERIFY(AtomicFile::write(path, "first"));
    QVERIFY(AtomicFile::write(path, "second"));
    QCOMPARE(readFile(path), QByteArray("second"));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("day"))).entryList(QDir::Files), QStringList{"page.xml"});
}

void TestAtomicFile::missingParentChainFails()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!AtomicFile::write(dir.filePath(QStringLiteral("gone/day/page.xml")), "x", &error));
    QVERIFY(error.contains(QLatin1String("cannot create folder")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

void TestAtomicFile::writeThatDoesNotFitKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    // Below the save file's buffer the data fails only in the last flush; above it at once.
    QTest::newRow("small file, fails in the last flush") << 12000;
    QTest::newRow("large file, fails while writing") << 40000;
}

void TestAtomicFile::writeThatDoesNotFitKeepsTheOldFile()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.bat"));
    const QByteArray old(1000, 'o');
    QVERIFY(AtomicFile::write(path, old));

    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit limited = saved;
    limited.rlim_cur = 8192;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    QString error;
    const bool written = AtomicFile::write(path, QByteArray(size, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY2(!written, "a write that did not fit was reported as done");
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"upload.bat"});
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
