#include "AppFolder.h"
#include "DetachedThreads.h"
#include "DeviceSimulator.h"
#include "HttpDownloadManager.h"
#include "NetworkAccess.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VideoApi.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

// Sequential downloads from the device's file server.
class TestHttpDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void threeInOrder();
    void secondJob();
    void errorStopsJob_data();
    void errorStopsJob();
    void stall_data();
    void stall();
    void noLength();
    void longerThanExpected_data();
    void longerThanExpected();
    void stopMidFile();
    void stopWhenAFileFinished();
    void fetchEndsWithTheProgram();
    void refusedPaths_data();
    void refusedPaths();
    void temporariesOutsideDayFolder();
    void leftoversRemoved();

private:
    struct Run
    {
        QStringList events;
        QString progress;
        bool unknownTotal = false;
    };
    static QStringList withoutProgress(const QStringList &events)
    {
        QStringList out;
        for (const QString &e : events)
            if (!e.startsWith(QLatin1String("progress")))
                out << e;
        return out;
    }
    // Starts a job and records its signals ("name X", "error", "finished S T"); progress
    // is kept as the last "progress R T" before the next other event.
    void record(HttpDownloadManager &m, Run &run);
    static QString url(const QString &name);
    QString local(const QString &name) const;
    static QByteArray content(const QString &name);
    void putOld(const QString &name, const QByteArray &data) const;
    // Every file below folder, hidden ones included, as paths relative to it.
    static QStringList filesUnder(const QString &folder);
    // Files this process holds open below folder, relative to it (an unnamed temporary
    // shows as "#<inode> (deleted)" in its folder).
    static QStringList openFilesUnder(const QString &folder);

    std::unique_ptr<TestAppDir> m_dir;
    QTemporaryDir m_files;
    std::unique_ptr<DeviceSimulator> m_device;
    QMap<QString, QByteArray> m_content;
};

namespace {
const QString kDir = QStringLiteral("record/20200315103025");
const QStringList kNames{QStringLiteral("20200315_10_30_25_teacher.mp4"),
                         QStringLiteral("20200315_10_30_25_student1.mp4"),
                         QStringLiteral("20200315_10_30_25_student2.mp4")};
// Sizes: a small file, one above the server's streaming limit and many transfer buffers, one byte.
const QList<int> kSizes{123457, (20 << 20) + 5, 1};
} // namespace

void TestHttpDownload::initTestCase()
{
    m_dir.reset(new TestAppDir);
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    QVERIFY(QDir().mkpath(m_files.filePath(kDir)));
    for (int i = 0; i < kNames.size(); ++i) {
        QByteArray data(kSizes.at(i), Qt::Uninitialized);
        QRandomGenerator gen(quint32(i + 1));
        for (char &c : data)
            c = char(gen.generate());
        QFile f(m_files.filePath(kDir + QLatin1Char('/') + kNames.at(i)));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
        m_content.insert(kNames.at(i), data);
    }
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

void TestHttpDownload::init()
{
    QVERIFY(m_device->reset());
    QDir(AppFolder::appDir().filePath(QStringLiteral("20200315"))).removeRecursively();
    QVERIFY(QDir().mkpath(AppFolder::appDir().filePath(QStringLiteral("20200315/Demos"))));
}

QString TestHttpDownload::url(const QString &name)
{
    return VideoApi::recordFileUrl(QStringLiteral("record"), QStringLiteral("20200315103025"), name);
}

QString TestHttpDownload::local(const QString &name) const
{
    return QDir::cleanPath(AppFolder::appDir().absoluteFilePath(QStringLiteral("20200315/Demos/") + name));
}

QByteArray TestHttpDownload::content(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestHttpDownload::putOld(const QString &name, const QByteArray &data) const
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
}

QStringList TestHttpDownload::filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList TestHttpDownload::openFilesUnder(const QString &folder)
{
    const QByteArray root = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
    QStringList out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        const QByteArray path(target, n > 0 ? int(n) : 0);
        if (path.startsWith(root))
            out << QFile::decodeName(path.mid(root.size()));
    }
    out.sort();
    return out;
}

void TestHttpDownload::record(HttpDownloadManager &m, Run &run)
{
    auto flush = [&run] {
        if (!run.progress.isEmpty())
            run.events << run.progress;
        run.progress.clear();
    };
    connect(&m, &HttpDownloadManager::signalDownloadFileName, this, [&run, flush](const QString &n) {
        flush();
        run.events << QStringLiteral("name ") + n;
    });
    connect(&m, &HttpDownloadManager::signalDownloadProcess, this, [&run](qlonglong r, qlonglong t) {
        run.progress = QStringLiteral("progress %1 %2").arg(r).arg(t);
        run.unknownTotal = run.unknownTotal || t == -1;
    });
    connect(&m, &HttpDownloadManager::signalDownloadError, this, [&run, flush] {
        flush();
        run.events << QStringLiteral("error");
    });
    connect(&m, &HttpDownloadManager::signalReplyFinished, this, [&run, flush](int s, qlonglong size) {
        flush();
        run.events << QStringLiteral("finished %1 %2").arg(s).arg(size);
    });
}

void TestHttpDownload::threeInOrder()
{
    HttpDownloadManager m;
    Run run;
    record(m, run);
    QList<QString> urls, paths;
    for (const QString &n : kNames) {
        urls << url(n);
        paths << local(n);
    }
    // An older file at the last path is replaced by exactly the new content.
    putOld(paths.at(2), QByteArray(5000, 'o'));
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return run.events.size() >= 9; }, 20000));
    QTest::qWait(200);
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        expected << QStringLiteral("name ") + kNames.at(i) << QStringLiteral("progress %1 %1").arg(kSizes.at(i))
                 << QStringLiteral("finished 200 %1").arg(kSizes.at(i));
    QCOMPARE(run.events, expected);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(content(paths.at(i)) == m_content.value(kNames.at(i)), qPrintable(kNames.at(i)));
    QCOMPARE(QDir(AppFolder::appDir().filePath(QStringLiteral("20200315/Demos"))).entryList(QDir::Files).size(), 3);
    const QJsonArray log = m_device->fileLog();
    QCOMPARE(log.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(log.at(i).toObject().value(QStringLiteral("path")).toString(),
                 QLatin1Char('/') + kDir + QLatin1Char('/') + kNames.at(i));
}

void TestHttpDownload::secondJob()
{
    HttpDownloadManager m;
    Run run;
    record(m, run);
    QList<QString> urls{url(kNames.at(2))}, paths{local(kNames.at(2))};
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return run.events.size() >= 3; }, 5000));
    QList<QString> urls2{url(kNames.at(0)), url(kNames.at(2))},
        paths2{local(kNames.at(0)), local(QStringLiteral("20200315_10_30_26_x.mp4"))};
    m.startHttpFile(urls2, paths2);
    QVERIFY(waitUntil([&] { return run.events.size() >= 9; }, 5000));
    QCOMPARE(run.events.at(3), QStringLiteral("name ") + kNames.at(0));
    QCOMPARE(run.events.at(8), QStringLiteral("finished 200 1"));
    QCOMPARE(content(paths2.at(0)), m_content.value(kNames.at(0)));
    QCOMPARE(content(paths2.at(1)), m_content.value(kNames.at(2)));
}

void TestHttpDownload::errorStopsJob_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("404") << QStringLiteral("20200315_10_30_25_missing.mp4") << QJsonObject() << "finished 404 39"
                         << false;
    QTest::newRow("404, older file kept")
        << QStringLiteral("20200315_10_30_25_missing.mp4") << QJsonObject() << "finished 404 39" << true;
    QTest::newRow("500 with a body")
        << kNames.at(1)
        << QJsonObject{{"mode", "status"}, {"status", 500}, {"body", "broken"}, {"count", 1}, {"after", 1}}
        << "finished 500 6" << false;
    QTest::newRow("200 then cut") << kNames.at(0) << QJsonObject{{"mode", "cut"}, {"count", 1}, {"after", 1}}
                                  << "finished 200 123457" << true;
    QTest::newRow("redirect")
        << kNames.at(1)
        << QJsonObject{{"mode", "status"}, {"status", 302}, {"body", "elsewhere"}, {"count", 1}, {"after", 1}}
        << "finished 302 9" << false;
}

void TestHttpDownload::errorStopsJob()
{
    QFETCH(QString, secondName);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, finished);
    QFETCH(bool, oldFile);
    if (!fault.isEmpty())
        QVERIFY(m_device->setFileFault(fault));
    HttpDownloadManager m;
    Run run;
    record(m, run);
    // The second local path is its own, so that a file left there would show.
    QList<QString> urls{url(kNames.at(0)), url(secondName), url(kNames.at(2))};
    QList<QString> paths{local(kNames.at(0)), local(QStringLiteral("20200315_10_30_26_second.mp4")),
                         local(kNames.at(2))};
    if (oldFile)
        putOld(paths.at(1), "older recording");
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return withoutProgress(run.events).size() >= 5; }, 10000));
    QTest::qWait(300);
    QCOMPARE(withoutProgress(run.events),
             (QStringList{QStringLiteral("name ") + kNames.at(0), QStringLiteral("finished 200 123457"),
                          QStringLiteral("name 20200315_10_30_26_second.mp4"), QStringLiteral("error"), finished}));
    QCOMPARE(m_device->fileLog().size(), 2);
    QCOMPARE(content(paths.at(0)), m_content.value(kNames.at(0)));
    QCOMPARE(QFile::exists(paths.at(1)), oldFile);
    if (oldFile)
        QCOMPARE(content(paths.at(1)), QByteArray("older recording"));
    QVERIFY(!QFile::exists(paths.at(2)));
    // Nothing half-written is left beside the files.
    QCOMPARE(QDir(AppFolder::appDir().filePath(QStringLiteral("20200315/Demos"))).entryList(QDir::Files).size(),
             oldFile ? 2 : 1);
}

void TestHttpDownload::stall_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("finished");
    QTest::newRow("no answer") << QJsonObject{{"mode", "hang"}} << "finished 0 0";
    QTest::newRow("headers, then silence")
        << QJsonObject{{"mode", "slow"}, {"delayMs", 30000}} << "finished 200 123457";
}

void TestHttpDownload::stall()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, finished);
    QVERIFY(m_device->setFileFault(fault));
    HttpDownloadManager m;
    m.setStallTimeout(700);
    Run run;
    record(m, run);
    QList<QString> urls{url(kNames.at(0))}, paths{local(kNames.at(0))};
    QElapsedTimer t;
    t.start();
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return run.events.size() >= 3; }, 5000));
    QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(withoutProgress(run.events),
             (QStringList{QStringLiteral("name ") + kNames.at(0), QStringLiteral("error"), finished}));
    QVERIFY(!QFile::exists(paths.at(0)));
    QCOMPARE(QDir(AppFolder::appDir().filePath(QStringLiteral("20200315/Demos"))).entryList(QDir::Files).size(), 0);
}

void TestHttpDownload::noLength()
{
    m_device->state(QJsonObject{{QStringLiteral("chunkedFiles"), true}});
    HttpDownloadManager m;
    Run run;
    record(m, run);
    QList<QString> urls{url(kNames.at(1))}, paths{local(kNames.at(1))};
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return run.events.size() >= 3; }, 10000));
    // The length is unknown while the body arrives; the end gives the received size.
    QVERIFY(run.unknownTotal);
    QCOMPARE(run.events.at(2), QStringLiteral("finished 200 %1").arg(kSizes.at(1)));
    QVERIFY(content(paths.at(0)) == m_content.value(kNames.at(1)));
}

// A file is expected one byte shorter than the server has it: announced or not, the download
// stops while it streams, the job fails there and nothing of it is kept (an answer without
// end: test_copyjob).
void TestHttpDownload::longerThanExpected_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("announced") << false;
    QTest::newRow("not announced") << true;
}

void TestHttpDownload::longerThanExpected()
{
    QFETCH(bool, chunked);
    m_device->state(QJsonObject{{QStringLiteral("chunkedFiles"), chunked}});
    HttpDownloadManager m;
    Run run;
    record(m, run);
    putOld(local(kNames.at(1)), "older recording");
    QList<QString> urls{url(kNames.at(1)), url(kNames.at(2))}, paths{local(kNames.at(1)), local(kNames.at(2))};
    m.startHttpFile(urls, paths, {kSizes.at(1) - 1, kSizes.at(2)});
    QVERIFY(waitUntil([&] { return withoutProgress(run.events).size() >= 3; }, 20000));
    QTest::qWait(300);
    const QStringList events = withoutProgress(run.events);
    QCOMPARE(events.size(), 3);
    QCOMPARE(events.mid(0, 2), (QStringList{QStringLiteral("name ") + kNames.at(1), QStringLiteral("error")}));
    QVERIFY2(events.at(2).startsWith(QLatin1String("finished 200 ")), qPrintable(events.at(2)));
    QCOMPARE(m_device->fileLog().size(), 1);
    QCOMPARE(content(paths.at(0)), QByteArray("older recording"));
    QVERIFY(!QFile::exists(paths.at(1)));
    QCOMPARE(filesUnder(AppFolder::appDir().filePath(QStringLiteral(".partial"))), QStringList());
}

void TestHttpDownload::stopMidFile()
{
    QVERIFY(m_device->setFileFault(QJsonObject{{"mode", "slow"}, {"delayMs", 50}}));
    HttpDownloadManager m;
    Run run;
    record(m, run);
    QList<QString> urls{url(kNames.at(0)), url(kNames.at(2))}, paths{local(kNames.at(0)), local(kNames.at(2))};
    putOld(paths.at(0), "older recording");
    bool progressed = false;
    connect(&m, &HttpDownloadManager::signalDownloadProcess, this,
            [&progressed](qlonglong r, qlonglong) { progressed = r > 0; });
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return progressed; }, 5000));
    m.stopHttpFile();
    m.stopHttpFile();
    QTest::qWait(300);
    QCOMPARE(run.events.filter(QStringLiteral("finished")).size(), 0);
    QCOMPARE(run.events.filter(QStringLiteral("name")).size(), 1);
    QCOMPARE(content(paths.at(0)), QByteArray("older recording"));
    QVERIFY(!QFile::exists(paths.at(1)));
    QCOMPARE(QDir(AppFolder::appDir().filePath(QStringLiteral("20200315/Demos"))).entryList(QDir::Files).size(), 1);
}

// The owner stops the job when it hears that the first file finished (a size it does not
// accept): the next file is never asked for.
void TestHttpDownload::stopWhenAFileFinished()
{
    HttpDownloadManager m;
    Run run;
    record(m, run);
    connect(&m, &HttpDownloadManager::signalReplyFinished, &m, &HttpDownloadManager::stopHttpFile);
    QList<QString> urls{url(kNames.at(0)), url(kNames.at(2))}, paths{local(kNames.at(0)), local(kNames.at(2))};
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return !run.events.filter(QStringLiteral("finished")).isEmpty(); }, 5000));
    QTest::qWait(300);
    QCOMPARE(withoutProgress(run.events),
             (QStringList{QStringLiteral("name ") + kNames.at(0), QStringLiteral("finished 200 123457")}));
    QCOMPARE(m_device->fileLog().size(), 1);
    QVERIFY(!QFile::exists(paths.at(1)));
}

// At the program's end a file the device holds unanswered (its stall time is a minute) ends at
// once: the fetch's thread is counted until it has ended, and nothing of the file is kept.
void TestHttpDownload::fetchEndsWithTheProgram()
{
    QVERIFY(m_device->setFileFault(QJsonObject{{"mode", "hang"}}));
    HttpDownloadManager m;
    m.setStallTimeout(60000);
    Run run;
    record(m, run);
    const auto allowAgain = qScopeGuard([] { DetachedThreads::setEnding(false); });
    QList<QString> urls{url(kNames.at(0))}, paths{local(kNames.at(0))};
    m.startHttpFile(urls, paths);
    QVERIFY(waitUntil([&] { return !m_device->fileLog().isEmpty(); }, kWorkTimeoutMs));
    QCOMPARE(DetachedThreads::running(), 1);
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    DetachedThreads::setEnding(true);
    QVERIFY(DetachedThreads::waitAll(20000));
    QVERIFY2(sinceEnd.elapsed() < 20000, qPrintable(QString::number(sinceEnd.elapsed())));
    QVERIFY(waitUntil([&] { return run.events.contains(QStringLiteral("error")); }, kWorkTimeoutMs));
    QVERIFY(!QFile::exists(paths.at(0)));
}

void TestHttpDownload::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    const QString app = QDir::cleanPath(AppFolder::appDir().absolutePath());
    QTest::newRow("climbs out") << app + QStringLiteral("/20200315/Demos/SF../../../../escaped.mp4");
    QTest::newRow("outside") << QDir::tempPath() + QStringLiteral("/brasko-escaped.mp4");
    QTest::newRow("relative") << QStringLiteral("20200315/Demos/SF.mp4");
    QTest::newRow("the folder itself") << app;
    QTest::newRow("empty") << QString();
    QTest::newRow("missing folder") << app + QStringLiteral("/20200316/Demos/SF20200316_10_30_25.mp4");
}

void TestHttpDownload::refusedPaths()
{
    QFETCH(QString, path);
    HttpDownloadManager m;
    Run run;
    record(m, run);
    QList<QString> urls{url(kNames.at(0)), url(kNames.at(2))}, paths{path, local(kNames.at(2))};
    m.startHttpFile(urls, paths);
    QTest::qWait(200);
    QCOMPARE(run.events, (QStringList{QStringLiteral("name ") + QFileInfo(path).fileName(), QStringLiteral("error"),
                                      QStringLiteral("finished 0 0")}));
    QCOMPARE(m_device->fileLog().size(), 0);
    QVERIFY(!QFile::exists(QDir::cleanPath(path)) || QFileInfo(path).isDir());
    QVERIFY(!QFile::exists(AppFolder::appDir().filePath(QStringLiteral("../escaped.mp4"))));
}

// The day folder is copied to the stick as it stands: while a body arrives, nothing of it
// may lie there; the file appears there only complete.
void TestHttpDownload::temporariesOutsideDayFolder()
{
    QVERIFY(m_device->setFileFault(QJsonObject{{"mode", "slow"}, {"delayMs", 30}}));
    const QString day = AppFolder::appDir().filePath(QStringLiteral("20200315"));
    const QStringList before = filesUnder(AppFolder::appDir().path());
    HttpDownloadManager m;
    Run run;
    record(m, run);
    QList<QString> urls{url(kNames.at(0))}, paths{local(kNames.at(0))};
    m.startHttpFile(urls, paths);
    QStringList seenInDay, seenElsewhere;
    QElapsedTimer t;
    t.start();
    while (run.events.filter(QStringLiteral("finished")).isEmpty() && t.elapsed() < 15000) {
        seenInDay << filesUnder(day);
        for (const QString &f : openFilesUnder(day))
            seenInDay << QStringLiteral("open ") + f;
        for (const QString &f : filesUnder(AppFolder::appDir().path()) + openFilesUnder(AppFolder::appDir().path()))
            if (!before.contains(f) && !f.startsWith(QLatin1String("20200315/")) &&
                !f.startsWith(QLatin1String("logs/")))
                seenElsewhere << f;
        QTest::qWait(20);
    }
    QCOMPARE(withoutProgress(run.events),
             (QStringList{QStringLiteral("name ") + kNames.at(0), QStringLiteral("finished 200 123457")}));
    seenInDay.removeDuplicates();
    QCOMPARE(seenInDay, QStringList());
    // The body was on its way all the time, outside the day folder.
    QVERIFY(!seenElsewhere.isEmpty());
    QCOMPARE(filesUnder(day), QStringList{QStringLiteral("Demos/") + kNames.at(0)});
    QVERIFY(content(paths.at(0)) == m_content.value(kNames.at(0)));
    // ... and is gone from there.
    QStringList after = filesUnder(AppFolder::appDir().path()).filter(QStringLiteral(".part"));
    QCOMPARE(after, QStringList());
}

// A run that ended in the middle of a file left its temporary behind; the next job removes
// it, and only it: not other files, not the temporary of a download still running.
void TestHttpDownload::leftoversRemoved()
{
    const QDir app = AppFolder::appDir();
    const QString partial = app.filePath(QStringLiteral(".partial"));
    QVERIFY(QDir().mkpath(partial + QStringLiteral("/sub.aBcDeF.part")));
    const QString leftover = partial + QLatin1Char('/') + kNames.at(0) + QStringLiteral(".aBcDeF.part");
    putOld(leftover, "half a recording");
    const QStringList kept{
        partial + QStringLiteral("/notes.txt"),
        partial + QLatin1Char('/') + kNames.at(0) + QStringLiteral(".part"),
        partial + QStringLiteral("/sub.aBcDeF.part/") + kNames.at(0) + QStringLiteral(".aBcDeF.part"),
        app.filePath(kNames.at(0) + QStringLiteral(".aBcDeF.part")),
        app.filePath(QStringLiteral("20200315/Demos/.") + kNames.at(0) + QStringLiteral(".aBcDeF.part")),
        app.filePath(QStringLiteral("20200315/Demos/") + kNames.at(1))};
    for (const QString &k : kept)
        putOld(k, "keep");

    // A download of this process that is still running when the next job starts.
    QVERIFY(m_device->setFileFault(QJsonObject{{"mode", "slow"}, {"delayMs", 30}, {"count", 1}}));
    HttpDownloadManager running;
    Run first;
    record(running, first);
    QList<QString> urls1{url(kNames.at(0))}, paths1{local(kNames.at(0))};
    bool progressed = false;
    connect(&running, &HttpDownloadManager::signalDownloadProcess, this,
            [&progressed](qlonglong r, qlonglong) { progressed = r > 0; });
    running.startHttpFile(urls1, paths1);
    QVERIFY(waitUntil([&] { return progressed; }, 5000));

    HttpDownloadManager m;
    Run run;
    record(m, run);
    QList<QString> urls{url(kNames.at(2))}, paths{local(kNames.at(2))};
    m.startHttpFile(urls, paths);
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(waitUntil(
        [&] {
            return !run.events.filter(QStringLiteral("finished")).isEmpty() &&
                   !first.events.filter(QStringLiteral("finished")).isEmpty();
        },
        15000));
    QCOMPARE(withoutProgress(run.events),
             (QStringList{QStringLiteral("name ") + kNames.at(2), QStringLiteral("finished 200 1")}));
    QCOMPARE(withoutProgress(first.events),
             (QStringList{QStringLiteral("name ") + kNames.at(0), QStringLiteral("finished 200 123457")}));
    QVERIFY(content(paths.at(0)) == m_content.value(kNames.at(2)));
    QVERIFY(content(paths1.at(0)) == m_content.value(kNames.at(0)));
    for (const QString &k : kept)
        QVERIFY2(content(k) == "keep", qPrintable(k));

    for (const QString &k : kept)
        QFile::remove(k);
    QDir(partial + QStringLiteral("/sub.aBcDeF.part")).removeRecursively();
}

QTEST_GUILESS_MAIN(TestHttpDownload)
#include "test_httpdownload.moc"
