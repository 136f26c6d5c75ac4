#include "DebugLog.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <ctime>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray stamp(time_t t)
{
    char buf[32];
    ctime_r(&t, buf);
    return QByteArray(buf);
}

QByteArray threadTag()
{
    return " ThreadId:0x" + QByteArray::number(qulonglong(syscall(SYS_gettid)), 16) + " ";
}

QString logFile(const QString &root)
{
    char date[16];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y%m%d", &local);
    return root + QStringLiteral("/log/qvd/IE/QVD_") + QString::fromLatin1(date) + QStringLiteral(".txt");
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Splits the file into records and checks that each time stamp lies between from and to.
QList<QByteArray> messages(const QByteArray &data, time_t from, time_t to, QString *error)
{
    QList<QByteArray> out;
    int pos = 0;
    while (pos < data.size()) {
        bool stampOk = false;
        for (time_t t = from; t <= to && !stampOk; ++t)
            stampOk = data.mid(pos, 25) == stamp(t);
        if (!stampOk) {
            *error = QStringLiteral("bad time stamp at %1: %2").arg(pos).arg(QString::fromLatin1(data.mid(pos, 25)));
            return out;
        }
        const int end = data.indexOf("\r\n", pos);
        if (end < 0) {
            *error = QStringLiteral("record without CR LF");
            return out;
        }
        out << data.mid(pos + 25, end - pos - 25);
        pos = end + 2;
    }
    return out;
}

} // namespace

class TestDebugLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void records_data();
    void records();
    void noFolderNoFile_data();
    void noFolderNoFile();
    void appendsAndKeepsOneFile();
    void neverFollowsALink();
    void concurrentWritersDoNotInterleave();

private:
    QTemporaryDir *m_root = nullptr;
};

void TestDebugLog::init()
{
    m_root = new QTemporaryDir;
    qputenv("BRASKO_DRIVE_C", m_root->path().toLocal8Bit());
    qunsetenv("BRASKO_ACP");
    DebugLog::Close();
}

void TestDebugLog::cleanup()
{
    DebugLog::Close();
    delete m_root;
}

void TestDebugLog::records_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QByteArray() << QStringLiteral("CHzRunWndEx::DownLoadFile")
                           << QByteArray("CHzRunWndEx::DownLoadFile");
    QTest::newRow("utf-8 default") << QByteArray() << QStringLiteral("RUN2调用成功")
                                   << QByteArray("RUN2\xe8\xb0\x83\xe7\x94\xa8\xe6\x88\x90\xe5\x8a\x9f");
    QTest::newRow("gbk") << QByteArray("936") << QStringLiteral("插件初始化成功")
                         << QByteArray("\xb2\xe5\xbc\xfe\xb3\xf5\xca\xbc\xbb\xaf\xb3\xc9\xb9\xa6");
    QTest::newRow("gbk with format") << QByteArray("936") << QStringLiteral("OnRunState--state:3,progress:-1")
                                     << QByteArray("OnRunState--state:3,progress:-1");
    QTest::newRow("gbk lacks the character")
        << QByteArray("936") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("empty") << QByteArray("936") << QString() << QByteArray();
}

void TestDebugLog::records()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);
    if (!codePage.isEmpty())
        qputenv("BRASKO_ACP", codePage);
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("log/qvd/IE"))));
    const time_t from = time(nullptr);
    DebugLog::InitLogFolder();
    DebugLog::WriteLog(message.toStdU16String().c_str());
    const time_t to = time(nullptr);
    const QByteArray data = readFile(logFile(m_root->path()));
    QString error;
    const QList<QByteArray> got = messages(data, from, to, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got, QList<QByteArray>({threadTag().mid(0) + bytes}));
    QCOMPARE(data.size(), 25 + threadTag().size() + bytes.size() + 2);
}

void TestDebugLog::noFolderNoFile_data()
{
    QTest::addColumn<QString>("make");
    QTest::newRow("nothing") << QString();
    QTest::newRow("log only") << QStringLiteral("log/qvd");
    QTest::newRow("IE is a file") << QStringLiteral("file:log/qvd/IE");
}

void TestDebugLog::noFolderNoFile()
{
    QFETCH(QString, make);
    if (make.startsWith(QLatin1String("file:")))
        QVERIFY(writeFile(m_root->filePath(make.mid(5)), "not a folder"));
    else if (!make.isEmpty())
        QVERIFY(QDir().mkpath(m_root->filePath(make)));
    const QStringList before = filesBelow(m_root->path());
    DebugLog::InitLogFolder();
    DebugLog::WriteLog(u"插件初始化成功");
    QCOMPARE(filesBelow(m_root->path()), before);
}

void TestDebugLog::appendsAndKeepsOneFile()
{
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("log/qvd/IE"))));
    const QString file = logFile(m_root->path());
    QVERIFY(writeFile(file, "earlier\r\n"));
    const time_t from = time(nullptr);
    DebugLog::InitLogFolder();
    DebugLog::WriteLog(u"first");
    // Another control of the process: the same file, not truncated.
    DebugLog::InitLogFolder();
    DebugLog::WriteLog(u"second");
    // A folder change after the file is open keeps writing to the same file.
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("elsewhere"))));
    DebugLog::SetLogFolder(u"C:\\elsewhere");
    DebugLog::WriteLog(u"third");
    const time_t to = time(nullptr);
    QVERIFY(filesBelow(m_root->filePath(QStringLiteral("elsewhere"))).isEmpty());
    const QByteArray data = readFile(file);
    QVERIFY(data.startsWith("earlier\r\n"));
    QString error;
    const QList<QByteArray> got = messages(data.mid(9), from, to, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got, QList<QByteArray>({threadTag() + "first", threadTag() + "second", threadTag() + "third"}));
}

void TestDebugLog::neverFollowsALink()
{
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("log/qvd/IE"))));
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeFile(victim, "keep"));
    QVERIFY(QFile::link(victim, logFile(m_root->path())));
    DebugLog::InitLogFolder();
    DebugLog::WriteLog(u"first");
    QCOMPARE(readFile(victim), QByteArray("keep"));
}

void TestDebugLog::concurrentWritersDoNotInterleave()
{
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("log/qvd/IE"))));
    const time_t from = time(nullptr);
    DebugLog::InitLogFolder();
    const int threads = 4;
    const int records = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            const std::u16string text =
                u"worker " + QString::number(t).toStdU16String() + u" " + std::u16string(200, u'x');
            for (int i = 0; i < records; ++i)
                DebugLog::WriteLog(text.c_str());
        });
    }
    for (std::thread &w : workers)
        w.join();
    const time_t to = time(nullptr);
    QString error;
    const QList<QByteArray> got = messages(readFile(logFile(m_root->path())), from, to, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got.size(), threads * records);
    const QRegularExpression whole(QStringLiteral("^ ThreadId:0x[0-9a-f]+ worker [0-3] x{200}$"));
    for (const QByteArray &m : got)
        QVERIFY2(whole.match(QString::fromLatin1(m)).hasMatch(), m.constData());
}

QTEST_GUILESS_MAIN(TestDebugLog)
#include "test_debuglog.moc"
