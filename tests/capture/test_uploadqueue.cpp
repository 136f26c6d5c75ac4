// The recording upload queue: the file format against hand-written bytes, damaged files,
// concurrent writers, and the upload thread against the local object storage.
#include "AppFolder.h"
#include "FileSizeLimit.h"
#include "OssClient.h"
#include "TestSupport.h"
#include "UploadRecordThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const char *kKeyId = "BRASKOTESTKEY001";
const char *kSecret = "BraskoTestSecret0123456789wxyz";

// The queue file's encoding, written out by hand (big-endian, UTF-16 strings).
QByteArray be32(quint32 v)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xff));
    return b;
}

QByteArray be64(qint64 v)
{
    return be32(quint32(quint64(v) >> 32)) + be32(quint32(quint64(v) & 0xffffffffu));
}

QByteArray str(const QString &s)
{
    if (s.isNull())
        return be32(0xffffffffu);
    QByteArray b = be32(quint32(s.size() * 2));
    for (const QChar c : s) {
        b.append(char(c.unicode() >> 8));
        b.append(char(c.unicode() & 0xff));
    }
    return b;
}

QByteArray recordBytes(const UploadRecordInfo &r)
{
    return str(r.unionId) + str(r.videoPath) + str(r.videoKey) + str(r.imagePath) + str(r.imageKey) + str(r.imageName) +
           be64(r.fileSize) + str(r.videoName) + str(r.deviceId) + str(r.videoTime) + str(r.time);
}

UploadRecordInfo sampleRecord(int n)
{
    UploadRecordInfo r;
    r.unionId = QStringLiteral("oUnion-%1").arg(n);
    r.videoPath = QStringLiteral("/data/BraskoSaves/20260309/RecordVideo/2026030910150%1.mp4").arg(n);
    r.videoKey = QStringLiteral("BraskoSaves/20260309/P-0A1B/RecordVideo/2026030910150%1.mp4").arg(n);
    r.imagePath = QStringLiteral("/data/BraskoSaves/20260309/RecordVideo/2026030910150%1.jpg").arg(n);
    r.imageKey = QStringLiteral("BraskoSaves/20260309/P-0A1B/RecordVideo/2026030910150%1.jpg").arg(n);
    r.imageName = QStringLiteral("2026030910150%1.jpg").arg(n);
    r.fileSize = 5000000000LL + n;
    r.videoName = QStringLiteral("2026030910150%1.mp4").arg(n);
    r.deviceId = QStringLiteral("P-0A1B");
    r.videoTime = QString::number(19 + n);
    r.time = QStringLiteral("2026030910153%1").arg(n);
    return r;
}

// A record's bytes with the length of its video path replaced (damaged on the disk).
QByteArray withVideoLength(const QByteArray &record, quint32 length)
{
    quint32 unionBytes = 0;
    for (int i = 0; i < 4; ++i)
        unionBytes = (unionBytes << 8) | uchar(record.at(i));
    const int videoAt = 4 + (unionBytes == 0xffffffffu ? 0 : int(unionBytes));
    return record.left(videoAt) + be32(length) + record.mid(videoAt + 4);
}

QStringList asideFiles(const QString &appDir)
{
    return QDir(appDir).entryList({QStringLiteral("upload.bat.bad-*")}, QDir::Files);
}

// A file that is there but that nobody can open for reading, whoever runs the test (root
// reads files of any permission): a socket's name in the folder.
bool makeUnopenableFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= int(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

bool isSocket(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool isFifo(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Runs work on a thread of its own; should it still wait after five seconds (a read of a FIFO
// waiting for a writer), writers come to the FIFO until it ends. False when it had to be freed.
bool endsWithoutAWriter(const QString &fifo, const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        work();
        done = true;
    }));
    worker->start();
    if (worker->wait(5000))
        return true;
    while (!done.load()) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        QThread::msleep(20);
    }
    worker->wait();
    return false;
}

// Counts its passes over the queue.
class PassCountingThread : public UploadRecordThread
{
public:
    std::atomic<int> passes{0};

protected:
    Pass runPass() override
    {
        ++passes;
        return UploadRecordThread::runPass();
    }
};
} // namespace

class TestUploadQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void handWrittenFileIsRead();
    void roundTripWritesTheSameBytes();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void overBoundQueueIsReadWithinItsBound_data();
    void overBoundQueueIsReadWithinItsBound();
    void removeTakesTheFirstEqualRecord();
    void unopenableQueueIsNeverWrittenOver();
    void concurrentWritersLoseNoRecord();
    void killedWriterNeverLosesAnEarlierRecord();

    void threadUploadsTheQueueInOrder();
    void emptyQueueEndsTheThread();
    void recordWithGoneFilesIsDropped();
    void failedUploadIsRetriedAfterThePause();
    void uploadUnderWayEndsWithTheProgram();
    void failedRewriteEndsThePass_data();
    void failedRewriteEndsThePass();
    void appendRacingTheEndIsUploaded();
    void recordsNamingOtherFilesAreNeitherSentNorDeleted_data();
    void recordsNamingOtherFilesAreNeitherSentNorDeleted();
    void stuckRecordIsSetAsideOnceOthersGoUp_data();
    void stuckRecordIsSetAsideOnceOthersGoUp();
    void fifoInPlaceOfTheQueueHoldsNothingUp();
    void damagedRecordSetsAsideOnlyItself_data();
    void damagedRecordSetsAsideOnlyItself();

private:
    UploadRecordInfo makeUploadable(const QString &name);
    QStringList putPaths() const;
    QString stored(const QString &key) const { return m_store.filePath(QStringLiteral("braskosave/") + key); }
    QString recordingsFolder() const { return m_app->filePath(QStringLiteral("BraskoSaves/20260309/RecordVideo/")); }
    QString newLog() const { return QString::fromUtf8(appLog(m_app->path()).mid(m_logStart)); }

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_server;
    int m_logStart = 0;
};

void TestUploadQueue::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY2(m_server.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_server.output()));
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), m_server.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssAccessKeyId"), QLatin1String(kKeyId));
    ini.setValue(QStringLiteral("Deployment/OssAccessKeySecret"), QLatin1String(kSecret));
    ini.sync();
}

void TestUploadQueue::cleanupTestCase()
{
    m_server.stop();
    delete m_app;
}

void TestUploadQueue::init()
{
    QVERIFY(m_server.reset());
    QFile::remove(UploadRecordThread::queueFilePath());
    for (const QString &name : asideFiles(m_app->path()))
        QFile::remove(m_app->filePath(name));
    m_logStart = appLog(m_app->path()).size();
}

UploadRecordInfo TestUploadQueue::makeUploadable(const QString &name)
{
    UploadRecordInfo r;
    const QString folder = m_app->filePath(QStringLiteral("BraskoSaves/20260309/RecordVideo/"));
    QDir().mkpath(folder);
    r.unionId = QStringLiteral("oUnion");
    r.videoName = name + QStringLiteral(".mp4");
    r.imageName = name + QStringLiteral(".jpg");
    r.videoPath = folder + r.videoName;
    r.imagePath = folder + r.imageName;
    const QString prefix = QStringLiteral("BraskoSaves/20260309/%1/RecordVideo/").arg(AppFolder::deviceId());
    r.videoKey = prefix + r.videoName;
    r.imageKey = prefix + r.imageName;
    writeFile(r.videoPath, QByteArray("video of ") + name.toUtf8() + QByteArray(4000, 'v'));
    writeFile(r.imagePath, QByteArray("picture of ") + name.toUtf8());
    r.fileSize = QFileInfo(r.videoPath).size();
    r.deviceId = AppFolder::deviceId();
    r.videoTime = QStringLiteral("3");
    r.time = QStringLiteral("20260309101530");
    return r;
}

QStringList TestUploadQueue::putPaths() const
{
    QStringList out;
    for (const QJsonValue &v : m_server.requestLog()) {
        const QJsonObject o = v.toObject();
        // Files under the part size go up in one PUT.
        if (o.value("method").toString() == QLatin1String("PUT"))
            out << o.value("path").toString();
    }
    return out;
}

void TestUploadQueue::handWrittenFileIsRead()
{
    UploadRecordInfo a = sampleRecord(1);
    UploadRecordInfo b = sampleRecord(2);
    b.imageName = QString();                    // a null string: length 0xFFFFFFFF
    b.videoName = QStringLiteral("录制 2.mp4"); // not Latin-1
    b.videoTime = QStringLiteral("");           // empty, not null
    // A longer, older content left behind the counted records.
    const QByteArray tail = recordBytes(sampleRecord(3)).left(37);
    QVERIFY(writeFile(UploadRecordThread::queueFilePath(), be32(2) + recordBytes(a) + recordBytes(b) + tail));

    const QList<UploadRecordInfo> records = loadUploadRecords();
    QCOMPARE(records.size(), 2);
    QVERIFY(records.at(0) == a);
    QVERIFY(records.at(1) == b);
    QCOMPARE(records.at(0).fileSize, 5000000001LL);
    QVERIFY(records.at(1).imageName.isNull());
    QVERIFY(!records.at(1).videoTime.isNull());
    QCOMPARE(records.at(1).videoName, QStringLiteral("录制 2.mp4"));
    QCOMPARE(asideFiles(m_app->path()), QStringList());
}

void TestUploadQueue::roundTripWritesTheSameBytes()
{
    UploadRecordInfo b = sampleRecord(2);
    b.unionId = QString();
    const QByteArray records = be32(2) + recordBytes(sampleRecord(1)) + recordBytes(b);
    QVERIFY(writeFile(UploadRecordThread::queueFilePath(), records + QByteArray("old tail")));
    saveUploadRecords(loadUploadRecords());
    QCOMPARE(readFile(UploadRecordThread::queueFilePath()), records);

    // Appending writes exactly one more record in the same form.
    appendUploadRecord(sampleRecord(3));
    QCOMPARE(readFile(UploadRecordThread::queueFilePath()),
             be32(3) + recordBytes(sampleRecord(1)) + recordBytes(b) + recordBytes(sampleRecord(3)));
}

void TestUploadQueue::damagedFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("kept");  // the sample records that stay queued, in order
    QTest::addColumn<QByteArray>("aside"); // what is set aside (empty: nothing)
    QTest::addColumn<QStringList>("logged");
    const QByteArray one = recordBytes(sampleRecord(1));
    const QByteArray second = recordBytes(sampleRecord(2));
    const QByteArray third = recordBytes(sampleRecord(3));
    const QString part = QStringLiteral("upload queue damaged: record %1 of %2 cannot be read, its %3 bytes set aside");
    // A record whose first length is odd, with more of it behind: no record reads there.
    const QByteArray odd = be32(1) + be32(3) + QByteArray(64, 'x');
    // A record whose video path claims more bytes than the queue holds.
    const QByteArray overlong = withVideoLength(one, 0x7ffffff0);
    const QByteArray cut = second.left(second.size() - 9);
    QTest::newRow("cut in the last record")
        << be32(2) + one + cut << QList<int>{1} << cut << QStringList{part.arg(2).arg(2).arg(cut.size())};
    QTest::newRow("odd length in the middle record")
        << be32(3) + one + odd + third << QList<int>{1, 3} << odd << QStringList{part.arg(2).arg(3).arg(odd.size())};
    QTest::newRow("odd length in the first record")
        << be32(3) + odd + second + third << QList<int>{2, 3} << odd << QStringList{part.arg(1).arg(3).arg(odd.size())};
    QTest::newRow("first record's length past the end") << be32(2) + overlong + second << QList<int>{2} << overlong
                                                        << QStringList{part.arg(1).arg(2).arg(overlong.size())};
    // The first record lost bytes at its end and reads on into the second's: found again.
    const QByteArray shortened = one.left(one.size() - 6);
    QTest::newRow("first record cut short, the next read into")
        << be32(3) + shortened + second + third << QList<int>{2, 3} << shortened
        << QStringList{part.arg(1).arg(3).arg(shortened.size())};
    QTest::newRow("damaged records around an intact one")
        << be32(3) + odd + second + odd << QList<int>{2} << odd + odd
        << QStringList{part.arg(1).arg(3).arg(odd.size()), part.arg(3).arg(3).arg(odd.size())};
    QTest::newRow("cut in the count") << be32(1).left(3) << QList<int>() << be32(1).left(3)
                                      << QStringList{
                                             "upload queue unreadable, its count cut short: its 3 bytes set aside"};
    QTest::newRow("cut in the first record")
        << be32(2) + one.left(20) << QList<int>() << one.left(20) << QStringList{part.arg(1).arg(2).arg(20)};
    QTest::newRow("an empty file") << QByteArray() << QList<int>() << QByteArray() << QStringList();
    QTest::newRow("count promises more") << be32(3) + one + second << QList<int>{1, 2} << QByteArray()
                                         << QStringList{"upload queue holds 2 of the 3 records it counts"};
    QTest::newRow("zeros where records are counted")
        << be32(2) + one + QByteArray(300, '\0') << QList<int>{1} << QByteArray(300, '\0')
        << QStringList{part.arg(2).arg(2).arg(300)};
    const QByteArray garbage = QByteArray::fromHex("7fffffff0000001000410042ffff0000deadbeef");
    QTest::newRow("garbage") << garbage << QList<int>() << garbage.mid(4)
                             << QStringList{part.arg(1).arg(0x7fffffff).arg(garbage.size() - 4)};
}

// A damaged record is set aside alone: the readable records before and after it stay queued,
// in order, and a later append keeps them.
void TestUploadQueue::damagedFileIsMovedAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, kept);
    QFETCH(QByteArray, aside);
    QFETCH(QStringList, logged);
    QVERIFY(writeFile(UploadRecordThread::queueFilePath(), content));

    const QList<UploadRecordInfo> records = loadUploadRecords();
    QCOMPARE(records.size(), kept.size());
    for (int i = 0; i < kept.size(); ++i)
        QVERIFY2(records.at(i) == sampleRecord(kept.at(i)), qPrintable(QString::number(i)));
    const QStringList asides = asideFiles(m_app->path());
    QCOMPARE(asides.size(), aside.isEmpty() ? 0 : 1);
    if (!aside.isEmpty())
        QCOMPARE(readFile(m_app->filePath(asides.first())), aside);
    QCOMPARE(QFile::exists(UploadRecordThread::queueFilePath()), !kept.isEmpty());
    for (const QString &line : logged)
        QVERIFY2(newLog().contains(line), qPrintable(newLog()));

    // The next append adds to the readable records and leaves the damaged part alone.
    appendUploadRecord(sampleRecord(4));
    const QList<UploadRecordInfo> after = loadUploadRecords();
    QCOMPARE(after.size(), kept.size() + 1);
    QVERIFY(after.last() == sampleRecord(4));
    QCOMPARE(asideFiles(m_app->path()), asides);
    if (!aside.isEmpty())
        QCOMPARE(readFile(m_app->filePath(asides.first())), aside);
}

void TestUploadQueue::overBoundQueueIsReadWithinItsBound_data()
{
    QTest::addColumn<bool>("recordAfter"); // a readable record follows the damaged one
    QTest::newRow("damaged last record, then the sparse tail") << false;
    QTest::newRow("damaged record between two, then the sparse tail") << true;
}

// A queue file of 1.5 GB (a damaged record, then a sparse tail of zeros): only its bounded head
// is read, in bounded memory; the damaged part set aside is bounded too, and the readable
// records stay queued in a queue of their own size.
void TestUploadQueue::overBoundQueueIsReadWithinItsBound()
{
    QFETCH(bool, recordAfter);
    const QByteArray odd = be32(1) + be32(3) + QByteArray(64, 'x');
    QByteArray head = be32(recordAfter ? 3 : 2) + recordBytes(sampleRecord(1)) + odd;
    if (recordAfter)
        head += recordBytes(sampleRecord(3));
    const QString path = UploadRecordThread::queueFilePath();
    QVERIFY(writeFile(path, head));
    const qint64 tail = qint64(1536) << 20;
    QVERIFY(QFile::resize(path, tail));
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryBytes();

    const QList<UploadRecordInfo> records = loadUploadRecords();
    const qint64 grown = peakMemoryBytes() - before;
    QVERIFY2(grown < (qint64(200) << 20), qPrintable(QString::number(grown)));
    QCOMPARE(records.size(), recordAfter ? 2 : 1);
    QVERIFY(records.first() == sampleRecord(1));
    if (recordAfter)
        QVERIFY(records.last() == sampleRecord(3));
    const QStringList asides = asideFiles(m_app->path());
    QCOMPARE(asides.size(), 1);
    const QByteArray setAside = readFile(m_app->filePath(asides.first()));
    if (recordAfter) {
        QCOMPARE(setAside, odd);
    } else {
        QCOMPARE(setAside.size(), 1 << 20);
        QVERIFY(setAside.startsWith(odd));
    }
    QVERIFY2(QFileInfo(path).size() < 4096, qPrintable(QString::number(QFileInfo(path).size())));
    QVERIFY2(newLog().contains(QStringLiteral("upload queue is %1 bytes, over its bound").arg(tail)),
             qPrintable(newLog()));
}

void TestUploadQueue::removeTakesTheFirstEqualRecord()
{
    const UploadRecordInfo a = sampleRecord(1);
    UploadRecordInfo b = sampleRecord(1);
    b.fileSize += 1; // differs in one field only
    saveUploadRecords({a, b, a});
    QCOMPARE(indexOfUploadRecord(loadUploadRecords(), b), 1);

    removeUploadRecord(a);
    QList<UploadRecordInfo> left = loadUploadRecords();
    QCOMPARE(left.size(), 2);
    QVERIFY(left.at(0) == b && left.at(1) == a);

    removeUploadRecord(sampleRecord(7)); // not queued: nothing changes
    QCOMPARE(loadUploadRecords().size(), 2);
    removeUploadRecord(a);
    removeUploadRecord(b);
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    QCOMPARE(indexOfUploadRecord(loadUploadRecords(), a), -1);
}

void TestUploadQueue::unopenableQueueIsNeverWrittenOver()
{
    const QString path = UploadRecordThread::queueFilePath();
    QVERIFY(makeUnopenableFile(path));
    bool readable = true;
    QCOMPARE(loadUploadRecords(&readable).size(), 0);
    QVERIFY(!readable);
    // Neither an append nor a removal writes a new queue in its place.
    QVERIFY(!appendUploadRecord(sampleRecord(1)));
    QVERIFY(!removeUploadRecord(sampleRecord(2)));
    QVERIFY(isSocket(path));
    QVERIFY(asideFiles(m_app->path()).isEmpty());
    const QString log = newLog();
    QVERIFY2(log.contains(QLatin1String("upload queue cannot be opened, left as it is")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("recording not queued for upload: 20260309101501.mp4")), qPrintable(log));

    // The upload thread waits for it instead of taking it for an empty queue.
    UploadRecordThread thread;
    thread.setRetryPauseMs(100);
    thread.startUpload();
    QTest::qWait(600);
    QVERIFY(thread.isRunning());
    thread.stop();
    QVERIFY(thread.wait(5000));
    QVERIFY(isSocket(path));
    QVERIFY(m_server.requestLog().isEmpty());
    QFile::remove(path);
}

void TestUploadQueue::concurrentWritersLoseNoRecord()
{
    // Two removers take out a pre-filled half while four appenders add the other half.
    const int perThread = 40;
    QList<UploadRecordInfo> prefilled;
    for (int i = 0; i < 2 * perThread; ++i)
        prefilled << sampleRecord(1000 + i);
    saveUploadRecords(prefilled);

    std::atomic<int> go{0};
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([t, &go] {
            while (!go.load()) {}
            for (int i = 0; i < perThread; ++i)
                appendUploadRecord(sampleRecord(t * perThread + i));
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads << QThread::create([t, &go, &prefilled] {
            while (!go.load()) {}
            for (int i = t; i < prefilled.size(); i += 2)
                removeUploadRecord(prefilled.at(i));
        });
    }
    for (QThread *thread : threads)
        thread->start();
    go.store(1);
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }

    const QList<UploadRecordInfo> left = loadUploadRecords();
    QCOMPARE(left.size(), 4 * perThread);
    for (int i = 0; i < 4 * perThread; ++i)
        QVERIFY2(indexOfUploadRecord(left, sampleRecord(i)) >= 0, qPrintable(QString::number(i)));
}

void TestUploadQueue::killedWriterNeverLosesAnEarlierRecord()
{
    // A child appends 100 records, announcing each one written; it is killed at a random
    // moment. Every announced record must still load, in order, from an undamaged file.
    int killedMidway = 0;
    for (int round = 0; round < 20; ++round) {
        QFile::remove(UploadRecordThread::queueFilePath());
        QProcess child;
        child.start(QStringLiteral(QUEUE_WRITER), {QStringLiteral("100")});
        QVERIFY(child.waitForStarted(5000));
        // Kill it just after a random record was announced, a random few microseconds on.
        const QByteArray target = "written " + QByteArray::number(QRandomGenerator::global()->bounded(0, 100));
        QByteArray out;
        while (!out.contains(target + '\n') && child.state() == QProcess::Running)
            child.waitForReadyRead(50), out += child.readAllStandardOutput();
        QThread::usleep(QRandomGenerator::global()->bounded(0, 800));
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        out += child.readAllStandardOutput();
        int acknowledged = 0;
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("written "))
                acknowledged = line.mid(8).toInt() + 1;
        }
        killedMidway += child.exitStatus() == QProcess::CrashExit && acknowledged < 100;
        const QList<UploadRecordInfo> records = loadUploadRecords();
        QVERIFY2(asideFiles(m_app->path()).isEmpty(), "the queue was damaged");
        QVERIFY2(records.size() >= acknowledged,
                 qPrintable(QStringLiteral("%1 of %2 announced").arg(records.size()).arg(acknowledged)));
        for (int i = 0; i < records.size(); ++i)
            QCOMPARE(records.at(i).time, QString::number(i));
    }
    QVERIFY2(killedMidway >= 5, qPrintable(QString::number(killedMidway)));
}

void TestUploadQueue::threadUploadsTheQueueInOrder()
{
    const UploadRecordInfo a = makeUploadable(QStringLiteral("20260309101500"));
    const UploadRecordInfo b = makeUploadable(QStringLiteral("20260309102000"));
    appendUploadRecord(a);
    appendUploadRecord(b);

    UploadRecordThread thread;
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    thread.startUpload();
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 30000));
    QTRY_COMPARE(done.size(), 2);
    QVERIFY(done.at(0).at(0).value<UploadRecordInfo>() == a);
    QVERIFY(done.at(1).at(0).value<UploadRecordInfo>() == b);
    QCOMPARE(done.at(0).at(1).toBool(), true);

    for (const UploadRecordInfo &r : {a, b}) {
        QCOMPARE(readFile(stored(r.videoKey)), readFile(r.videoPath));
        QVERIFY(QFile::exists(stored(r.imageKey)));
        QVERIFY(!QFile::exists(r.imagePath)); // the thumbnail goes, the video stays
        QVERIFY(QFile::exists(r.videoPath));
    }
    QCOMPARE(putPaths(), (QStringList{"/braskosave/" + a.imageKey, "/braskosave/" + a.videoKey,
                                      "/braskosave/" + b.imageKey, "/braskosave/" + b.videoKey}));
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    const QString log = newLog();
    const int n2 = log.indexOf(QLatin1String("________upload video file size________: 2"));
    const int n1 = log.indexOf(QLatin1String("________upload video file size________: 1"));
    const int n0 = log.indexOf(QLatin1String("________upload video file size________: 0"));
    QVERIFY2(n2 >= 0 && n1 > n2 && n0 > n1, qPrintable(log));
}

void TestUploadQueue::emptyQueueEndsTheThread()
{
    UploadRecordThread thread;
    thread.start();
    QVERIFY(thread.wait(10000));
    QVERIFY(newLog().contains(QLatin1String("________upload video file size________: 0")));
    QVERIFY(m_server.requestLog().isEmpty());
}

void TestUploadQueue::recordWithGoneFilesIsDropped()
{
    // A record whose video is gone is dropped; one whose thumbnail is gone sends the video alone.
    const UploadRecordInfo gone = makeUploadable(QStringLiteral("20260309090000"));
    const UploadRecordInfo noPicture = makeUploadable(QStringLiteral("20260309093000"));
    const UploadRecordInfo fine = makeUploadable(QStringLiteral("20260309100000"));
    QFile::remove(gone.videoPath);
    QFile::remove(noPicture.imagePath);
    saveUploadRecords({gone, noPicture, fine});

    UploadRecordThread thread;
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    thread.startUpload();
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 30000));
    QTRY_COMPARE(done.size(), 2);
    const UploadRecordInfo videoOnly = done.at(0).at(0).value<UploadRecordInfo>();
    QCOMPARE(videoOnly.videoKey, noPicture.videoKey);
    QVERIFY(videoOnly.imageKey.isEmpty() && videoOnly.imagePath.isEmpty() && videoOnly.imageName.isEmpty());
    QVERIFY(done.at(1).at(0).value<UploadRecordInfo>() == fine);
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    QCOMPARE(putPaths(), (QStringList{"/braskosave/" + noPicture.videoKey, "/braskosave/" + fine.imageKey,
                                      "/braskosave/" + fine.videoKey}));
    const QString log = newLog();
    QVERIFY2(log.contains(QLatin1String("upload record dropped, video is gone: 20260309090000.mp4")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("upload record without its thumbnail: 20260309093000.jpg")), qPrintable(log));
}

void TestUploadQueue::failedUploadIsRetriedAfterThePause()
{
    const UploadRecordInfo a = makeUploadable(QStringLiteral("20260309110000"));
    appendUploadRecord(a);
    // The thumbnail's first attempt fails; the video goes up in the same pass all the same.
    QVERIFY(m_server.setFault(
        QJsonObject{{"mode", "status"}, {"status", 500}, {"path", "/braskosave/" + a.imageKey}, {"count", 1}}));

    UploadRecordThread thread;
    thread.setRetryPauseMs(700);
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    QElapsedTimer clock;
    clock.start();
    thread.startUpload();
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 30000));
    QTRY_COMPARE(done.size(), 1);
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    // The failed thumbnail, the video all the same, then both again in the second pass.
    QCOMPARE(putPaths(), (QStringList{"/braskosave/" + a.imageKey, "/braskosave/" + a.videoKey,
                                      "/braskosave/" + a.imageKey, "/braskosave/" + a.videoKey}));
    QCOMPARE(newLog().count(QLatin1String("________upload video file size________: 1")), 2);
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
}

// At the program's end the storage holds the video's upload (its stall time is a minute): the
// upload ends at once, the thread with it, and the record waits, counted as no failure; the
// next run sends it.
void TestUploadQueue::uploadUnderWayEndsWithTheProgram()
{
    const UploadRecordInfo a = makeUploadable(QStringLiteral("20260309113000"));
    appendUploadRecord(a);
    QVERIFY(m_server.setFault(QJsonObject{{"mode", "hang"}, {"path", "/braskosave/" + a.videoKey}}));
    const auto allowAgain = qScopeGuard([] { OssClient::setTransfersStopped(false); });
    {
        UploadRecordThread thread;
        thread.startUpload();
        QVERIFY(waitUntil([&] { return putPaths().contains("/braskosave/" + a.videoKey); }, kWorkTimeoutMs));
        OssClient::setTransfersStopped(true);
        thread.stop();
        QVERIFY(thread.wait(20000));
    }
    const QString log = newLog();
    QVERIFY2(log.contains(QLatin1String("upload of 20260309113000.mp4 stopped at the program's end")), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("upload failed")), qPrintable(log));
    QCOMPARE(loadUploadRecords().size(), 1);

    OssClient::setTransfersStopped(false);
    QVERIFY(m_server.reset());
    UploadRecordThread next;
    next.startUpload();
    QVERIFY(waitUntil([&] { return next.isFinished(); }, kWorkTimeoutMs));
    QCOMPARE(readFile(stored(a.videoKey)), readFile(a.videoPath));
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
}

void TestUploadQueue::failedRewriteEndsThePass_data()
{
    QTest::addColumn<bool>("goneFirst"); // the first take's video is gone, else it uploads
    QTest::newRow("a take whose video is gone") << true;
    QTest::newRow("a take just uploaded") << false;
}

// With a full disk the queue cannot be rewritten: the pass ends and the thread tries again
// after its pause, neither spinning nor sending (and telling) a take twice. Once the disk has
// room again the queue empties, each take told once.
void TestUploadQueue::failedRewriteEndsThePass()
{
    QFETCH(bool, goneFirst);
    const UploadRecordInfo first = makeUploadable(QStringLiteral("20260309130000"));
    const UploadRecordInfo second = makeUploadable(QStringLiteral("20260309133000"));
    if (goneFirst)
        QVERIFY(QFile::remove(first.videoPath));
    // Takes of another machine behind them (dropped in the end) make the queue larger than a
    // file's write buffer: AtomicFile does not yet see a write that fails in its last flush.
    QList<UploadRecordInfo> records{first, second};
    for (int i = 0; i < 40; ++i)
        records << sampleRecord(100 + i);
    QVERIFY(saveUploadRecords(records));
    const QByteArray queued = readFile(UploadRecordThread::queueFilePath());

    PassCountingThread thread;
    thread.setRetryPauseMs(300);
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    {
        FileSizeLimit full(200); // a queue of one record does not fit
        QVERIFY(full.isSet());
        QElapsedTimer clock;
        clock.start();
        thread.startUpload();
        QTest::qWait(1500);
        // A pass, then one after each pause: a thread that spins makes hundreds.
        const int passes = thread.passes.load();
        QVERIFY2(passes >= 1 && passes <= clock.elapsed() / 300 + 1,
                 qPrintable(QStringLiteral("%1 passes in %2 ms").arg(passes).arg(clock.elapsed())));
        QCOMPARE(done.size(), 0);
        QStringList sentFirst;
        if (!goneFirst)
            sentFirst << "/braskosave/" + first.imageKey << "/braskosave/" + first.videoKey;
        QCOMPARE(putPaths(), sentFirst);
        QCOMPARE(readFile(UploadRecordThread::queueFilePath()), queued);
    }
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 30000));
    QTRY_COMPARE(done.size(), goneFirst ? 1 : 2);
    QVERIFY(done.last().at(0).value<UploadRecordInfo>() == second);
    if (!goneFirst)
        QVERIFY(done.first().at(0).value<UploadRecordInfo>() == first);
    QStringList expected;
    if (!goneFirst)
        expected << "/braskosave/" + first.imageKey << "/braskosave/" + first.videoKey;
    expected << "/braskosave/" + second.imageKey << "/braskosave/" + second.videoKey;
    QCOMPARE(putPaths(), expected);
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    // An uploaded take's thumbnail goes with its record.
    QCOMPARE(QFile::exists(first.imagePath), goneFirst);
    QVERIFY(!QFile::exists(second.imagePath));
}

namespace {
// Lingers where the thread has seen an empty queue and not yet ended.
class SlowEndingThread : public UploadRecordThread
{
public:
    std::function<void()> onEmpty;

protected:
    void queueFoundEmpty() override
    {
        if (onEmpty)
            onEmpty();
    }
};
} // namespace

void TestUploadQueue::appendRacingTheEndIsUploaded()
{
    SlowEndingThread thread;
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    const UploadRecordInfo r = makeUploadable(QStringLiteral("20260309120000"));
    std::atomic<bool> seenEmpty{false};
    thread.onEmpty = [&seenEmpty] {
        if (!seenEmpty.exchange(true))
            QThread::msleep(300);
    };
    thread.startUpload();
    QVERIFY(waitUntil([&] { return seenEmpty.load(); }, 10000));
    // The record arrives after the empty check and before the thread ends.
    appendUploadRecord(r);
    thread.startUpload();
    QVERIFY(waitUntil([&] { return done.size() == 1; }, 20000));
    QVERIFY(done.at(0).at(0).value<UploadRecordInfo>() == r);
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 10000));
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
}

void TestUploadQueue::recordsNamingOtherFilesAreNeitherSentNorDeleted_data()
{
    // Which of the record's two files names something else than its take, how, and why the
    // log says it was dropped ({file}: video or thumbnail, {named}: the name in the record,
    // {name}: its file name).
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("why");
    const QString outside = QStringLiteral("{file} is no file of the recordings folder: {named}");
    for (const QString &file : {QStringLiteral("video"), QStringLiteral("thumbnail")}) {
        const std::pair<const char *, const char *> cases[] = {
            {"an absolute path elsewhere", "elsewhere"},
            {"through ../ out of the folder", "dot-dot"},
            {"a link to a file elsewhere", "link"},
            {"in a day folder that is a link elsewhere", "day link"},
            {"the application folder's settings", "settings"},
            {"a board page beside the recordings", "board page"},
        };
        for (const auto &c : cases)
            QTest::newRow(qPrintable(file + QStringLiteral(": ") + QLatin1String(c.first)))
                << file << c.second << outside;
        QTest::newRow(qPrintable(file + QStringLiteral(": a hard link to a private file elsewhere")))
            << file << "hard link" << QStringLiteral("{file} not sent, the file has more than one link: {name}");
    }
    const QString notItsPicture = QStringLiteral("thumbnail is not the picture of its video: {named}");
    QTest::newRow("thumbnail: another take's video beside it") << "thumbnail"
                                                               << "other video" << notItsPicture;
    QTest::newRow("thumbnail: another take's picture beside it") << "thumbnail"
                                                                 << "other picture" << notItsPicture;
    QTest::newRow("video: another take's picture beside it")
        << "video"
        << "other picture" << QStringLiteral("video is no recording: {named}");
}

// A queue file names files of its own choosing: a record acts only on its own take, a video
// and the picture named after it, regular files of one link in a day's recording folder; it is
// sent (and the thumbnail then removed), any other record dropped, its files left alone.
void TestUploadQueue::recordsNamingOtherFilesAreNeitherSentNorDeleted()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(QString, why);
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret"));
    QVERIFY(writeFile(secret, "nobody's business"));
    const QString day = m_app->filePath(QStringLiteral("BraskoSaves/20260310"));
    QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("RecordVideo"))));
    QVERIFY(writeFile(elsewhere.filePath(QStringLiteral("RecordVideo/secret.jpg")), "nobody's picture"));
    QFile::remove(day);
    QVERIFY(QDir().mkpath(m_app->filePath(QStringLiteral("BraskoSaves"))));
    QVERIFY(QFile::link(elsewhere.path(), day));
    const QString page = m_app->filePath(QStringLiteral("BraskoSaves/20260309/MyBlackBoard/1.jpg"));
    QVERIFY(writeFile(page, "a board page"));
    const UploadRecordInfo other = makeUploadable(QStringLiteral("20260309145000"));

    UploadRecordInfo bad = makeUploadable(QStringLiteral("20260309140000"));
    QString &field = file == QLatin1String("video") ? bad.videoPath : bad.imagePath;
    QString named;
    if (how == QLatin1String("elsewhere"))
        named = secret;
    else if (how == QLatin1String("dot-dot"))
        named = recordingsFolder() + QStringLiteral("../../../") + QDir(m_app->path()).relativeFilePath(secret);
    else if (how == QLatin1String("link"))
        named = recordingsFolder() + QStringLiteral("link");
    else if (how == QLatin1String("day link"))
        named = day + QStringLiteral("/RecordVideo/secret.jpg");
    else if (how == QLatin1String("settings"))
        named = m_app->filePath(QStringLiteral("deployment.ini"));
    else if (how == QLatin1String("board page"))
        named = page;
    else if (how == QLatin1String("hard link"))
        named = field; // the take's own name, linked to the private file
    else if (how == QLatin1String("other video"))
        named = other.videoPath;
    else
        named = other.imagePath;
    if (how == QLatin1String("link")) {
        QFile::remove(named);
        QVERIFY(QFile::link(secret, named));
    } else if (how == QLatin1String("hard link")) {
        QFile::remove(named);
        QVERIFY(::link(QFile::encodeName(secret).constData(), QFile::encodeName(named).constData()) == 0);
    }
    QVERIFY2(QFileInfo(named).isFile(), qPrintable(named));
    const QByteArray before = readFile(named);
    const QByteArray secretBefore = readFile(secret);
    field = named;
    const UploadRecordInfo fine = makeUploadable(QStringLiteral("20260309150000"));
    QVERIFY(saveUploadRecords({bad, fine}));

    UploadRecordThread thread;
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    thread.startUpload();
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 30000));
    QTRY_COMPARE(done.size(), 1);
    QVERIFY(done.at(0).at(0).value<UploadRecordInfo>() == fine);
    QCOMPARE(putPaths(), (QStringList{"/braskosave/" + fine.imageKey, "/braskosave/" + fine.videoKey}));
    QCOMPARE(readFile(named), before);
    QCOMPARE(readFile(secret), secretBefore);
    QVERIFY(QFile::exists(bad.videoPath) && QFile::exists(bad.imagePath));
    QVERIFY(QFile::exists(other.videoPath) && QFile::exists(other.imagePath));
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    const QString log = newLog();
    const QString reason = QString(why)
                               .replace(QLatin1String("{file}"), file)
                               .replace(QLatin1String("{named}"), named)
                               .replace(QLatin1String("{name}"), QFileInfo(named).fileName());
    QVERIFY2(log.contains(QStringLiteral("upload record dropped, ") + reason), qPrintable(log));
    QFile::remove(other.videoPath);
    QFile::remove(other.imagePath);
}

void TestUploadQueue::damagedRecordSetsAsideOnlyItself_data()
{
    QTest::addColumn<int>("place"); // where the damaged record is among three
    QTest::newRow("damaged record first") << 0;
    QTest::newRow("damaged record in the middle") << 1;
    QTest::newRow("damaged record last") << 2;
}

// One of three records damaged on the disk (an odd length where its video path's is): the two
// others go up in their order, only the damaged record's bytes are set aside, the queue ends
// empty and the damaged record's take is left as it is.
void TestUploadQueue::damagedRecordSetsAsideOnlyItself()
{
    QFETCH(int, place);
    QList<UploadRecordInfo> takes;
    for (int i = 0; i < 3; ++i)
        takes << makeUploadable(QStringLiteral("2026030918%1%2").arg(place).arg(i, 3, 10, QLatin1Char('0')));
    const QByteArray damaged = withVideoLength(recordBytes(takes.at(place)), 117);
    QByteArray content = be32(3);
    for (int i = 0; i < 3; ++i)
        content += i == place ? damaged : recordBytes(takes.at(i));
    QVERIFY(writeFile(UploadRecordThread::queueFilePath(), content));
    const UploadRecordInfo lost = takes.takeAt(place);

    UploadRecordThread thread;
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    thread.startUpload();
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 30000));
    QTRY_COMPARE(done.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(done.at(i).at(0).value<UploadRecordInfo>() == takes.at(i), qPrintable(QString::number(i)));
        QCOMPARE(readFile(stored(takes.at(i).videoKey)), readFile(takes.at(i).videoPath));
    }
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    const QStringList asides = asideFiles(m_app->path());
    QCOMPARE(asides.size(), 1);
    QCOMPARE(readFile(m_app->filePath(asides.first())), damaged);
    QVERIFY(QFile::exists(lost.videoPath) && QFile::exists(lost.imagePath));
    QVERIFY(!QFile::exists(stored(lost.videoKey)));
}

void TestUploadQueue::stuckRecordIsSetAsideOnceOthersGoUp_data()
{
    QTest::addColumn<QString>("videoKey");
    QTest::addColumn<bool>("downFirst"); // the storage answers only errors for a while first
    const QString huge = QStringLiteral("BraskoSaves/") + QString(10 * 1024 * 1024, QLatin1Char('k'));
    QTest::newRow("an empty key") << QString() << false;
    QTest::newRow("a 10 MB key") << huge << false;
    QTest::newRow("an empty key, the storage down at first") << QString() << true;
}

// A record the storage never takes is set aside (kept in a side file, named in the log) once
// the record behind it goes up, its thumbnail sent once; while nothing goes up at all (the
// storage is down) nothing is set aside.
void TestUploadQueue::stuckRecordIsSetAsideOnceOthersGoUp()
{
    QFETCH(QString, videoKey);
    QFETCH(bool, downFirst);
    UploadRecordInfo stuck = makeUploadable(QStringLiteral("20260309160000"));
    stuck.videoKey = videoKey;
    const UploadRecordInfo fine = makeUploadable(QStringLiteral("20260309163000"));
    QVERIFY(saveUploadRecords({stuck, fine}));
    const QString aside = UploadRecordThread::queueFilePath() + QStringLiteral(".aside");
    QFile::remove(aside);
    if (downFirst)
        QVERIFY(m_server.setFault(QJsonObject{{"mode", "status"}, {"status", 503}, {"path", "/braskosave/"}}));

    UploadRecordThread thread;
    thread.setRetryPauseMs(20);
    QSignalSpy done(&thread, &UploadRecordThread::uploadFileSuccessed);
    thread.startUpload();
    if (downFirst) {
        // Both failed more often than a record is passed over for: neither is set aside.
        const QString sixth = QStringLiteral("upload failed (attempt 6): 20260309163000.mp4");
        QVERIFY2(waitUntil([&] { return newLog().contains(sixth); }, 30000), qPrintable(newLog()));
        QVERIFY(!QFile::exists(aside));
        QCOMPARE(loadUploadRecords().size(), 2);
        QCOMPARE(done.size(), 0);
        QVERIFY(m_server.reset()); // the storage is back
    }
    QVERIFY(waitUntil([&] { return thread.isFinished(); }, 60000));
    QTRY_COMPARE(done.size(), 1);
    QVERIFY(done.at(0).at(0).value<UploadRecordInfo>() == fine);
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    QCOMPARE(readFile(aside), be32(1) + recordBytes(stuck));
    const QString log = newLog();
    QVERIFY2(log.contains(QStringLiteral("upload failed (attempt 5): 20260309160000.mp4")), qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral("upload record set aside after \\d+ failed attempts, "
                                                            "kept in upload.bat.aside: 20260309160000.mp4"))),
             qPrintable(log));
    // With the storage up the stuck thumbnail went up once; it stays beside its video.
    const QStringList puts = putPaths();
    QCOMPARE(puts.count("/braskosave/" + stuck.imageKey), 1);
    QCOMPARE(puts.count("/braskosave/" + fine.imageKey), 1);
    QCOMPARE(puts.count("/braskosave/" + fine.videoKey), 1);
    QVERIFY(QFile::exists(stuck.imagePath));
    QVERIFY(!QFile::exists(fine.imagePath));
}

// A FIFO named like the queue is never opened: nothing waits for a writer, neither the upload
// thread nor a recording queued meanwhile, and it is left as it is.
void TestUploadQueue::fifoInPlaceOfTheQueueHoldsNothingUp()
{
    const QString path = UploadRecordThread::queueFilePath();
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    UploadRecordThread thread;
    thread.setRetryPauseMs(100);
    thread.startUpload();
    QTest::qWait(300);
    bool queued = true;
    QVERIFY2(endsWithoutAWriter(path,
                                [&] { queued = appendUploadRecord(makeUploadable(QStringLiteral("20260309170000"))); }),
             "a recording queued waited for a writer");
    QVERIFY(!queued);
    bool readable = true;
    QVERIFY2(endsWithoutAWriter(path, [&] { loadUploadRecords(&readable); }), "a load waited for a writer");
    QVERIFY(!readable);
    QVERIFY(thread.isRunning());
    thread.stop();
    QVERIFY(endsWithoutAWriter(path, [&] { thread.wait(); }));
    QVERIFY(isFifo(path));
    QVERIFY(m_server.requestLog().isEmpty());
    QVERIFY2(newLog().contains(QLatin1String("upload queue cannot be opened, left as it is")), qPrintable(newLog()));
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestUploadQueue)
#include "test_uploadqueue.moc"
