#include "AppFolder.h"
#include "AppResources.h"
#include "CircleProgressWidget.h"
#include "CopyJob.h"
#include "DeviceSimulator.h"
#include "DownLoadFileProcessView.h"
#include "MessageBoxAnswerer.h"
#include "NetworkAccess.h"
#include "PrivateFiles.h"
#include "RecordSelection.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UDiskCopier.h"
#include "VideoApi.h"
#include "VolumeWatcher.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <linux/types.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A copy job of the video files page: downloads from the device stand-in into the
// application folder, the copy to a stick (a folder named as one) and the clean-up.
class TestCopyJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholeDayJob();
    void tileOnlyJob();
    void refusedRecords_data();
    void refusedRecords();
    void stickTooSmall();
    void downloadFailure_data();
    void downloadFailure();
    void cancelMidCopy();
    void progressSplit();
    void sizeDiffersFromListing();
    void cancelDuringDownloads();
    void nextJobWaitsForTheCancelledCopy();
    void stickPulledMidCopy();
    void stickUnmountedMidCopy_data();
    void stickUnmountedMidCopy();
    void copyToStickFilesystem_data();
    void copyToStickFilesystem();
    void stickFillsUp_data();
    void stickFillsUp();
    void readOnlyStick();
    void linkOnTheStick_data();
    void linkOnTheStick();
    void copiedFilesSurviveAPull_data();
    void copiedFilesSurviveAPull();
    void pipeInTheDayFolder();
    void deleteOnlyDayFolders();
    void timeAndUnitTexts();

private:
    QList<VideoFileItemInfo> records(const QString &include, const QString &exclude, const QString &category);
    // Runs a job and waits until the dialog reports its end.
    bool runJob(DownLoadFileProcessView &view, const QList<VideoFileItemInfo> &files, bool wholeDay);
    static QStringList filesUnder(const QString &folder);
    // What a copied recording (SF, S1 of the first or second take) must hold.
    QByteArray contentOf(const QString &copiedName) const;
    static qint64 totalOf(const QList<VideoFileItemInfo> &files);
    // Holds the copy thread before the second chunk of the job's first file until released.
    struct ChunkHold
    {
        QSemaphore reached, release;
        std::atomic<bool> held{false};
    };
    static void holdAfterFirstChunk(DownLoadFileProcessView &view, ChunkHold &hold);

    std::unique_ptr<TestAppDir> m_app;
    QTemporaryDir m_files;
    std::unique_ptr<QTemporaryDir> m_stick;
    std::unique_ptr<DeviceSimulator> m_device;
    QMap<QString, QByteArray> m_content;
};

namespace {
const QString kDay = QStringLiteral("20200315");
const QStringList kNames{QStringLiteral("20200315103025/20200315_10_30_25_teacher.mp4"),
                         QStringLiteral("20200315103025/20200315_10_30_25_teacher_full.mp4"),
                         QStringLiteral("20200315103025/20200315_10_30_25_student1.mp4"),
                         QStringLiteral("20200315140000/20200315_14_00_00_teacher.mp4")};
// The first file spans three copy chunks.
const QList<int> kSizes{7 * 1024 * 1024 + 11, 1000, 200000, 300001};

// This process's resident memory.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}
} // namespace

void TestCopyJob::initTestCase()
{
    // As the program starts: its own files are private.
    PrivateFiles::setUp();
    AppResources::initResources();
    m_app.reset(new TestAppDir);
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    for (int i = 0; i < kNames.size(); ++i) {
        QByteArray data(kSizes.at(i), Qt::Uninitialized);
        QRandomGenerator gen(quint32(i + 7));
        for (char &c : data)
            c = char(gen.generate());
        QVERIFY(writeFile(m_files.filePath(QStringLiteral("record/") + kNames.at(i)), data));
        m_content.insert(kNames.at(i).section(QLatin1Char('/'), 1), data);
    }
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

void TestCopyJob::init()
{
    QVERIFY(m_device->reset());
    m_stick.reset(new QTemporaryDir);
    VolumeWatcher::addTestVolume(m_stick->path(), 1LL << 40, QStringLiteral("STICK"));
}

void TestCopyJob::cleanup()
{
    VolumeWatcher::removeTestVolume(m_stick->path());
}

QList<VideoFileItemInfo> TestCopyJob::records(const QString &include, const QString &exclude, const QString &category)
{
    VideoApi api;
    RecordFilesInfo info;
    if (!api.getRecordFilesByDate(kDay, info))
        return {};
    return RecordSelection::select(info, include, exclude, category, kDay);
}

QByteArray TestCopyJob::contentOf(const QString &copiedName) const
{
    const QString source = copiedName.contains(QLatin1String("S1")) ? QStringLiteral("20200315_10_30_25_student1.mp4")
                           : copiedName.contains(QLatin1String("_14_"))
                               ? QStringLiteral("20200315_14_00_00_teacher.mp4")
                               : QStringLiteral("20200315_10_30_25_teacher.mp4");
    return m_content.value(source);
}

qint64 TestCopyJob::totalOf(const QList<VideoFileItemInfo> &files)
{
    qint64 total = 0;
    for (const VideoFileItemInfo &f : files)
        total += RecordSelection::sizeOf(f);
    return total;
}

void TestCopyJob::holdAfterFirstChunk(DownLoadFileProcessView &view, ChunkHold &hold)
{
    connect(
        &view, &DownLoadFileProcessView::updateCopySignalInfo, &view,
        [&hold](qlonglong cur, qlonglong, QString) {
            if (cur > 0 && !hold.held.exchange(true)) {
                hold.reached.release();
                hold.release.tryAcquire(1, 20000);
            }
        },
        Qt::DirectConnection);
}

bool TestCopyJob::runJob(DownLoadFileProcessView &view, const QList<VideoFileItemInfo> &files, bool wholeDay)
{
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk(files, m_stick->path(), totalOf(files), kDay, wholeDay);
    return done.count() > 0 || done.wait(30000);
}

QStringList TestCopyJob::filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

void TestCopyJob::wholeDayJob()
{
    DownLoadFileProcessView view;
    QList<VideoFileItemInfo> files = records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), "sf");
    files += records(QStringLiteral("student1"), QStringLiteral("student_full"), QStringLiteral("student1"));
    QCOMPARE(files.size(), 3);
    // A leftover of an earlier job is not copied.
    QVERIFY(writeFile(UDiskCopier::dayFolder(kDay) + QStringLiteral("/Demos/SFold.mp4"), "old"));
    QSignalSpy stickInfo(&view, &DownLoadFileProcessView::updateUdiskInfo);

    QVERIFY(runJob(view, files, true));
    QCOMPARE(view.jobState(), CopyJob::Finished);
    QCOMPARE(view.totalPercent(), 100);
    QCOMPARE(stickInfo.count(), 1);
    QCOMPARE(
        filesUnder(m_stick->path()),
        QStringList({QStringLiteral("Demos/SF20200315_10_30_25.mp4"), QStringLiteral("Demos/SF20200315_14_00_00.mp4"),
                     QStringLiteral("Practice/Student group one/S120200315_10_30_25.mp4")}));
    QCOMPARE(readFile(m_stick->filePath(QStringLiteral("Demos/SF20200315_10_30_25.mp4"))),
             m_content.value(QStringLiteral("20200315_10_30_25_teacher.mp4")));
    QCOMPARE(readFile(m_stick->filePath(QStringLiteral("Practice/Student group one/S120200315_10_30_25.mp4"))),
             m_content.value(QStringLiteral("20200315_10_30_25_student1.mp4")));
    // A stick is handed on: what the copy made on it is readable by all.
    const auto modeOf = [this](const char *name) {
        struct stat st = {};
        return stat(QFile::encodeName(m_stick->filePath(QLatin1String(name))).constData(), &st) == 0
                   ? st.st_mode & 07777
                   : 0u;
    };
    QCOMPARE(modeOf("Demos/SF20200315_10_30_25.mp4"), 0644u);
    QCOMPARE(modeOf("Practice/Student group one"), 0755u);
    QCOMPARE(modeOf("Practice/Student group one/S120200315_10_30_25.mp4"), 0644u);
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
    QVERIFY(!view.isVisible());
}

void TestCopyJob::tileOnlyJob()
{
    DownLoadFileProcessView view;
    QList<VideoFileItemInfo> files = records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), "teacher");
    QCOMPARE(files.size(), 2);
    files = {files.at(1)};
    QVERIFY(runJob(view, files, false));
    QCOMPARE(view.jobState(), CopyJob::Finished);
    QCOMPARE(view.totalPercent(), 100);
    // One file at the stick's root under the name its tile showed.
    QCOMPARE(filesUnder(m_stick->path()), QStringList{QStringLiteral("T20200315_14_00_00.mp4")});
    QCOMPARE(readFile(m_stick->filePath(QStringLiteral("T20200315_14_00_00.mp4"))),
             m_content.value(QStringLiteral("20200315_14_00_00_teacher.mp4")));
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
}

void TestCopyJob::refusedRecords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("date");
    QTest::newRow("climbs out") << "../../../../../../tmp/x_teacher.mp4"
                                << "10" << kDay;
    QTest::newRow("slash inside") << "20200315_10_30_25_teacher/../../x.mp4"
                                  << "10" << kDay;
    QTest::newRow("bad pattern") << "20200315_10_30_teacher.mp4"
                                 << "10" << kDay;
    QTest::newRow("negative size") << "20200315_10_30_25_teacher.mp4"
                                   << "-5" << kDay;
    QTest::newRow("size not a number") << "20200315_10_30_25_teacher.mp4"
                                       << "12x" << kDay;
    QTest::newRow("day climbs out") << "20200315_10_30_25_teacher.mp4"
                                    << "10"
                                    << "..";
    QTest::newRow("empty day") << "20200315_10_30_25_teacher.mp4"
                               << "10" << QString();
}

void TestCopyJob::refusedRecords()
{
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QString, date);
    const QString parent = QFileInfo(m_app->path()).path();
    // Other programs use the parent folder too: look only at names a job could write.
    const QStringList patterns{QStringLiteral("*teacher*"), QStringLiteral("*.mp4"), QStringLiteral("Demos*")};
    const QStringList parentBefore = QDir(parent).entryList(patterns, QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList appBefore = filesUnder(m_app->path());
    VideoFileItemInfo info;
    info.root = QStringLiteral("record");
    info.dir = QStringLiteral("20200315103025");
    info.name = name;
    info.size = size;
    info.category = QStringLiteral("sf");

    DownLoadFileProcessView view;
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk({info}, m_stick->path(), 10, date, false);
    QCOMPARE(done.count(), 1);
    QCOMPARE(view.jobState(), CopyJob::Failed);
    QVERIFY(!view.errorText().isEmpty());
    QVERIFY(m_device->fileLog().isEmpty());
    QCOMPARE(filesUnder(m_stick->path()), QStringList());
    QCOMPARE(filesUnder(m_app->path()), appBefore);
    QCOMPARE(QDir(parent).entryList(patterns, QDir::AllEntries | QDir::NoDotAndDotDot), parentBefore);
}

void TestCopyJob::stickTooSmall()
{
    const QList<VideoFileItemInfo> files = records(QStringLiteral("student1"), QString(), QStringLiteral("student1"));
    QCOMPARE(files.size(), 1);
    // Free space equal to the job is too little.
    VolumeWatcher::addTestVolume(m_stick->path(), kSizes.at(2), QStringLiteral("STICK"));
    DownLoadFileProcessView view;
    QVERIFY(runJob(view, files, false));
    QCOMPARE(view.jobState(), CopyJob::Failed);
    QCOMPARE(view.errorText(), QStringLiteral("U disk is out of memory, please try again after cleaning"));
    QVERIFY(m_device->fileLog().isEmpty());
    QCOMPARE(filesUnder(m_stick->path()), QStringList());
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
}

// The device fails the second file: the job fails with the device's text and leaves
// nothing. An answer that never ends is stopped once it passes the listed size: this
// computer never holds more of it than that.
void TestCopyJob::downloadFailure_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("not found") << QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")},
                                              {QStringLiteral("status"), 404}};
    QTest::newRow("without end") << QJsonObject{{QStringLiteral("mode"), QStringLiteral("endless")}};
}

void TestCopyJob::downloadFailure()
{
    QFETCH(QJsonObject, fault);
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    QCOMPARE(files.size(), 2);
    fault.insert(QStringLiteral("path"), QStringLiteral("/record/20200315140000"));
    QVERIFY(m_device->setFileFault(fault));
    DownLoadFileProcessView view;
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk(files, m_stick->path(), totalOf(files), kDay, false);
    // The job's files under this computer's application folder, at most as listed; nor does
    // the answer pile up in memory (the program grows by far less than the answer's pace).
    const qint64 listed = totalOf(files);
    qint64 held = 0;
    const qint64 rssBefore = residentBytes();
    qint64 rssMost = rssBefore;
    const QString app = AppFolder::appDir().absolutePath();
    QVERIFY(waitUntil(
        [&] {
            qint64 sum = 0;
            for (const QString &name : filesUnder(app))
                if (name.startsWith(QLatin1String(".partial/")) || name.contains(kDay))
                    sum += QFileInfo(app + QLatin1Char('/') + name).size();
            held = qMax(held, sum);
            rssMost = qMax(rssMost, residentBytes());
            return done.count() > 0 || held > listed;
        },
        30000));
    QVERIFY2(held <= listed, qPrintable(QStringLiteral("%1 bytes held, %2 listed").arg(held).arg(listed)));
    QVERIFY2(rssMost - rssBefore < (256 << 20),
             qPrintable(QStringLiteral("grew by %1 MiB").arg((rssMost - rssBefore) >> 20)));
    QCOMPARE(view.jobState(), CopyJob::Failed);
    QCOMPARE(view.errorText(), QStringLiteral("Download failed, please check the device"));
    QCOMPARE(filesUnder(m_stick->path()), QStringList());
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
    QCOMPARE(filesUnder(AppFolder::appDir().filePath(QStringLiteral(".partial"))), QStringList());
}

void TestCopyJob::cancelMidCopy()
{
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    // In one language, as the program always shows it (the forms' own texts are Chinese).
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/resources/languages/bk_EN.qm")));
    QCoreApplication::installTranslator(&english);
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
    DownLoadFileProcessView view;
    view.setStyleSheet(programStyleSheet());
    // The worker waits after the first chunk of the big file until the cancel is through.
    ChunkHold hold;
    holdAfterFirstChunk(view, hold);
    QSignalSpy cancelled(&view, &DownLoadFileProcessView::cancelCopyFile);
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk(files, m_stick->path(), totalOf(files), kDay, false);
    view.show();
    QVERIFY(waitUntil([&] { return hold.reached.available() > 0; }, 30000));
    QCOMPARE(view.jobState(), CopyJob::Copying);
    QTest::qWait(100);
    QVERIFY(keepScreenshot(&view, QStringLiteral("copyjob_copying")));
    // Escape sends a running job to the background and tells the page, like the hide button.
    QSignalSpy background(&view, &DownLoadFileProcessView::fileCopying);
    QTest::keyClick(&view, Qt::Key_Escape);
    QCOMPARE(background.count(), 1);
    QVERIFY(!view.isVisible());
    QVERIFY(view.circleWidget()->isVisible());
    emit view.circleWidget()->onclicked();
    QVERIFY(view.isVisible() && !view.circleWidget()->isVisible());
    {
        // "Cancel" in the question changes nothing.
        MessageBoxAnswerer keep(true);
        view.onCloseView();
        QCOMPARE(keep.boxes.size(), 1);
        QCOMPARE(view.jobState(), CopyJob::Copying);
    }
    {
        MessageBoxAnswerer leave;
        view.onCloseView();
        QCOMPARE(leave.boxes.size(), 1);
    }
    QCOMPARE(cancelled.count(), 1);
    hold.release.release();
    QVERIFY(done.count() > 0 || done.wait(20000));
    QCOMPARE(view.jobState(), CopyJob::Cancelled);
    // The file in progress is gone from the stick; nothing else was started.
    QCOMPARE(filesUnder(m_stick->path()), QStringList());
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
}

// Two demonstration recordings one by one: the downloads take the job to 80 %, each copy
// adds its share of the last 20 %.
void TestCopyJob::progressSplit()
{
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    QCOMPARE(files.size(), 2);
    CopyJob job;
    QList<int> downloading, copying;
    connect(&job, &CopyJob::downloadProgress, this, [&] { downloading << job.totalPercent(); });
    connect(&job, &CopyJob::copyStarted, this, [&] { copying << job.totalPercent(); });
    connect(&job, &CopyJob::fileCopied, this, [&] { copying << job.totalPercent(); });
    QSignalSpy ended(&job, &CopyJob::ended);
    QVERIFY(job.start(files, m_stick->path(), kDay, false));
    QVERIFY(ended.wait(30000));
    QCOMPARE(job.state(), CopyJob::Finished);
    QVERIFY(downloading.size() >= 2);
    QVERIFY(std::is_sorted(downloading.cbegin(), downloading.cend()));
    QVERIFY2(downloading.first() < 80, qPrintable(QString::number(downloading.first())));
    QCOMPARE(downloading.last(), 80);
    QCOMPARE(copying, (QList<int>{80, 90, 100}));
    QCOMPARE(job.totalPercent(), 100);
    QCOMPARE(job.copiedCount(), 2);
    QCOMPARE(job.copiedBytes(), totalOf(files));
    QCOMPARE(filesUnder(m_stick->path()),
             QStringList({QStringLiteral("SF20200315_10_30_25.mp4"), QStringLiteral("SF20200315_14_00_00.mp4")}));
}

// The listing names a size the file server does not deliver: the job fails at that file,
// asks for no further one and copies nothing.
void TestCopyJob::sizeDiffersFromListing()
{
    QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    QCOMPARE(files.size(), 2);
    files[0].size = QString::number(kSizes.at(0) - 1);
    CopyJob job;
    QSignalSpy ended(&job, &CopyJob::ended);
    QVERIFY(job.start(files, m_stick->path(), kDay, false));
    QVERIFY(ended.wait(30000));
    QCOMPARE(job.state(), CopyJob::Failed);
    QCOMPARE(job.failure(), CopyJob::DownloadFailed);
    QVERIFY(!job.isBusy());
    QVERIFY(job.totalPercent() < 80);
    QTest::qWait(300);
    QCOMPARE(m_device->fileLog().size(), 1);
    QCOMPARE(filesUnder(m_stick->path()), QStringList());
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
}

// Cancel while the first file arrives: the download stops at once, the next file is never
// asked for, and nothing of the job is left on this computer or the stick.
void TestCopyJob::cancelDuringDownloads()
{
    QVERIFY(m_device->setFileFault(
        QJsonObject{{QStringLiteral("mode"), QStringLiteral("slow")}, {QStringLiteral("delayMs"), 20}}));
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    DownLoadFileProcessView view;
    QSignalSpy cancelled(&view, &DownLoadFileProcessView::cancelCopyFile);
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    QSignalSpy ended(view.job(), &CopyJob::ended);
    view.downloadFilesToUDisk(files, m_stick->path(), totalOf(files), kDay, false);
    QVERIFY(waitUntil([&] { return view.job()->totalPercent() > 0; }, 10000));
    {
        MessageBoxAnswerer leave;
        view.onCloseView();
        QCOMPARE(leave.boxes, QStringList{"Exit copy|Exit will not be able to continue transferring files. Are you "
                                          "sure you want to exit?"});
    }
    QCOMPARE(view.jobState(), CopyJob::Cancelled);
    QVERIFY(!view.isBusy());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(done.count(), 0);
    QTest::qWait(300);
    QCOMPARE(m_device->fileLog().size(), 1);
    QCOMPARE(filesUnder(m_stick->path()), QStringList());
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
    QCOMPARE(filesUnder(AppFolder::appDir().filePath(QStringLiteral(".partial"))), QStringList());
}

// After "Exit copy" the cancelled copy's thread still writes its last chunk: until it has
// ended the dialog takes no new job; then the next job runs on its own and completes.
void TestCopyJob::nextJobWaitsForTheCancelledCopy()
{
    const QList<VideoFileItemInfo> first =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    const QList<VideoFileItemInfo> next = {
        records(QStringLiteral("student1"), QString(), QStringLiteral("student1")).value(0)};
    DownLoadFileProcessView view;
    ChunkHold hold;
    holdAfterFirstChunk(view, hold);
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk(first, m_stick->path(), totalOf(first), kDay, false);
    QVERIFY(waitUntil([&] { return hold.reached.available() > 0; }, 30000));
    {
        MessageBoxAnswerer leave;
        view.onCloseView();
    }
    QVERIFY(view.isBusy());
    const int requests = m_device->fileLog().size();
    view.downloadFilesToUDisk(next, m_stick->path(), totalOf(next), kDay, false);
    QCOMPARE(view.jobState(), CopyJob::Cancelled);
    QCOMPARE(m_device->fileLog().size(), requests);
    hold.release.release();
    QVERIFY(done.count() > 0 || done.wait(20000));
    QVERIFY(waitUntil([&] { return !view.isBusy(); }, 5000));
    QCOMPARE(filesUnder(m_stick->path()), QStringList());

    done.clear();
    view.downloadFilesToUDisk(next, m_stick->path(), totalOf(next), kDay, false);
    QVERIFY(done.count() > 0 || done.wait(20000));
    QCOMPARE(view.jobState(), CopyJob::Finished);
    QCOMPARE(view.totalPercent(), 100);
    QCOMPARE(filesUnder(m_stick->path()), QStringList{QStringLiteral("S120200315_10_30_25.mp4")});
    QCOMPARE(readFile(m_stick->filePath(QStringLiteral("S120200315_10_30_25.mp4"))),
             m_content.value(QStringLiteral("20200315_10_30_25_student1.mp4")));
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
}

void TestCopyJob::stickPulledMidCopy()
{
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    DownLoadFileProcessView view;
    const QString stick = m_stick->path();
    std::atomic<bool> pulled{false};
    connect(
        &view, &DownLoadFileProcessView::updateCopySignalInfo, &view,
        [&](qlonglong cur, qlonglong, QString) {
            if (cur > 0 && !pulled.exchange(true))
                QDir(stick).removeRecursively();
        },
        Qt::DirectConnection);
    QVERIFY(runJob(view, files, true));
    QVERIFY(pulled);
    QCOMPARE(view.jobState(), CopyJob::Failed);
    QCOMPARE(view.errorText(), QStringLiteral("The USB stick was removed"));
    QVERIFY(!QFileInfo::exists(stick));
    // The recordings the stick did not keep stay on this computer.
    QCOMPARE(filesUnder(UDiskCopier::dayFolder(kDay)).size(), files.size());
}

// The filesystem of a stick image, and how it is mounted: FAT by the kernel or, as sticks
// often are, through FUSE (a filesystem that keeps no file modes at all).
enum class StickFs { Ext4, Vfat, VfatFuse };
Q_DECLARE_METATYPE(StickFs)

namespace {

// A stick the test makes itself: a file system mounted on <its folder>/media/STICK, which
// counts as removable while it lives.
class MountedStick
{
public:
    MountedStick() { VolumeWatcher::setRemovableMountRoot(m_dir.filePath(QStringLiteral("media"))); }
    ~MountedStick()
    {
        if (isMounted())
            QProcess::execute(QStringLiteral("umount"), {point()});
        if (m_fuse.state() != QProcess::NotRunning && !m_fuse.waitForFinished(10000)) {
            m_fuse.terminate();
            m_fuse.waitForFinished(5000);
        }
        VolumeWatcher::setRemovableMountRoot(QString());
    }
    QString point() const { return m_dir.filePath(QStringLiteral("media/STICK")); }
    QString image() const { return m_dir.filePath(QStringLiteral("stick.img")); }
    // An image of the given size and filesystem, mounted (ext4 with the mount options given).
    bool mountImage(int mib, const QString &options = QString(), StickFs fs = StickFs::Ext4)
    {
        m_fs = fs;
        QFile f(image());
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(mib) << 20))
            return false;
        f.close();
        const bool made = fs == StickFs::Ext4
                              ? QProcess::execute(QStringLiteral("mkfs.ext4"), {"-q", "-F", image()}) == 0
                              : QProcess::execute(QStringLiteral("mkfs.vfat"), {image()}) == 0;
        return made && remount(options);
    }
    // The image again, once the loop device or the FUSE server of its last mount has gone.
    bool remount(const QString &options = QString())
    {
        if (!QDir().mkpath(point()))
            return false;
        if (m_fs == StickFs::VfatFuse) {
            if (m_fuse.state() != QProcess::NotRunning && !m_fuse.waitForFinished(10000))
                return false;
            // Nobody reads what it prints: a full pipe would stop the filesystem.
            m_fuse.setStandardOutputFile(QProcess::nullDevice());
            m_fuse.setStandardErrorFile(QProcess::nullDevice());
            m_fuse.start(QStringLiteral("fusefat"), {"-f", "-o", "rw+", image(), point()});
            return m_fuse.waitForStarted(10000) && waitUntil([this] { return isMounted(); }, 10000);
        }
        if (!waitUntil([this] { return loopDevices().isEmpty(); }, 10000))
            return false;
        QStringList all{QStringLiteral("loop")};
        if (!options.isEmpty())
            all << options;
        const QStringList type = m_fs == StickFs::Vfat ? QStringList{"-t", "vfat"} : QStringList();
        return QProcess::execute(QStringLiteral("mount"),
                                 type + QStringList{"-o", all.join(QLatin1Char(',')), image(), point()}) == 0;
    }
    // As a stick pulled out at this moment: the file system stops where it stands, and what
    // was not yet written through to the stick is lost (its journal is not flushed).
    bool cutPower()
    {
        const int fd = ::open(QFile::encodeName(point()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        __u32 noLogFlush = 2;
        const bool ok = ::ioctl(fd, _IOR('X', 125, __u32), &noLogFlush) == 0;
        ::close(fd);
        return ok && QProcess::execute(QStringLiteral("umount"), {point()}) == 0;
    }
    bool mountTmpfs(int mib)
    {
        return QDir().mkpath(point()) &&
               QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", QStringLiteral("size=%1m").arg(mib),
                                                           QStringLiteral("brasko-full-stick"), point()}) == 0;
    }
    // As a stick pulled out: gone from the mount table at once, files still open or not.
    bool detach() { return ::umount2(QFile::encodeName(point()).constData(), MNT_DETACH) == 0; }
    bool isMounted() const { return QStorageInfo(point()).rootPath() == point(); }

private:
    QByteArray loopDevices() const
    {
        QProcess p;
        p.start(QStringLiteral("losetup"), {"-j", image()});
        p.waitForFinished();
        return p.readAllStandardOutput().trimmed();
    }
    QTemporaryDir m_dir;
    StickFs m_fs = StickFs::Ext4;
    QProcess m_fuse;
};

bool mayMount()
{
    return geteuid() == 0;
}

// The programs that make and mount FAT images come with the project's packages.
bool hasFatTools(StickFs fs)
{
    return fs == StickFs::Ext4 ||
           (!QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat")).isEmpty() &&
            (fs != StickFs::VfatFuse || !QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty()));
}

// A 32 MiB stick of filesystem fs, or the test is skipped where this machine cannot mount one.
#define MOUNT_STICK_OR_SKIP(stick, fs)                                                                                 \
    do {                                                                                                               \
        if (!mayMount())                                                                                               \
            QSKIP("mounting a stick image needs root");                                                                \
        QVERIFY2(hasFatTools(fs), "mkfs.vfat or fusefat missing: scripts/install-deps.sh installs them");              \
        if (!(stick).mountImage(32, QString(), fs))                                                                    \
            QSKIP("root, but the image could not be made or mounted (no loop devices, FUSE or FAT in this kernel)");   \
    } while (false)

} // namespace

// A real stick goes from the mount table during a copy: nothing of the job is made where
// the stick was, and with the stick back no recording is there under its name, whole or
// cut; the next copy clears what the pulled stick kept and copies the recordings whole.
void TestCopyJob::stickUnmountedMidCopy_data()
{
    QTest::addColumn<StickFs>("fs");
    QTest::addColumn<bool>("wholeDay");
    QTest::addColumn<bool>("beforeTheCopy");
    QTest::addColumn<QStringList>("left"); // on the stick when it is back
    QTest::addColumn<QStringList>("copied");
    const QStringList names{QStringLiteral("SF20200315_10_30_25.mp4"), QStringLiteral("SF20200315_14_00_00.mp4")};
    const QString cut = UDiskCopier::partName(names.at(0));
    const QStringList demos{"Demos/" + names.at(0), "Demos/" + names.at(1)};
    QTest::newRow("whole day, pulled mid-file")
        << StickFs::Ext4 << true << false << QStringList{"Demos/" + cut} << demos;
    QTest::newRow("one by one, pulled mid-file") << StickFs::Ext4 << false << false << QStringList{cut} << names;
    QTest::newRow("whole day, pulled before the copy") << StickFs::Ext4 << true << true << QStringList() << demos;
    // FAT keeps no modes: the copy goes on past them, and the pull is still seen.
    QTest::newRow("FAT, whole day, pulled mid-file")
        << StickFs::Vfat << true << false << QStringList{"Demos/" + cut} << demos;
    QTest::newRow("FAT through FUSE, whole day, pulled mid-file")
        << StickFs::VfatFuse << true << false << QStringList{"Demos/" + cut} << demos;
    QTest::newRow("FAT through FUSE, one by one, pulled mid-file")
        << StickFs::VfatFuse << false << false << QStringList{cut} << names;
}

void TestCopyJob::stickUnmountedMidCopy()
{
    QFETCH(StickFs, fs);
    QFETCH(bool, wholeDay);
    QFETCH(bool, beforeTheCopy);
    QFETCH(QStringList, left);
    QFETCH(QStringList, copied);
    MountedStick stick;
    MOUNT_STICK_OR_SKIP(stick, fs);
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    QCOMPARE(files.size(), 2);
    DownLoadFileProcessView view;
    std::atomic<bool> pulled{false};
    auto pull = [&] {
        if (!pulled.exchange(true))
            QVERIFY(stick.detach());
    };
    if (beforeTheCopy)
        connect(view.job(), &CopyJob::copyStarted, &view, pull, Qt::DirectConnection);
    else
        connect(
            &view, &DownLoadFileProcessView::updateCopySignalInfo, &view,
            [&](qlonglong cur, qlonglong, QString) {
                if (cur > 0)
                    pull();
            },
            Qt::DirectConnection);
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk(files, stick.point(), totalOf(files), kDay, wholeDay);
    QVERIFY(done.count() > 0 || done.wait(30000));
    QVERIFY(pulled);
    QCOMPARE(view.jobState(), CopyJob::Failed);
    QCOMPARE(view.errorText(), QStringLiteral("The USB stick was removed"));
    QCOMPARE(QDir(stick.point()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(filesUnder(UDiskCopier::dayFolder(kDay)).size(), files.size());

    // Back in: what was cut off is there only under its temporary name.
    QVERIFY(stick.remount());
    QCOMPARE(filesUnder(stick.point()), left);

    done.clear();
    view.downloadFilesToUDisk(files, stick.point(), totalOf(files), kDay, wholeDay);
    QVERIFY(done.count() > 0 || done.wait(30000));
    QCOMPARE(view.jobState(), CopyJob::Finished);
    QCOMPARE(filesUnder(stick.point()), copied);
    QCOMPARE(readFile(stick.point() + QLatin1Char('/') + copied.at(0)),
             m_content.value(QStringLiteral("20200315_10_30_25_teacher.mp4")));
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
}

// A stick whose filesystem keeps no file modes (FAT by the kernel, which ignores them, or
// through FUSE, which refuses them): the copy passes with every recording whole, and the log
// tells once per copy that the modes were skipped; a stick that keeps them is not told so.
void TestCopyJob::copyToStickFilesystem_data()
{
    QTest::addColumn<StickFs>("fs");
    QTest::addColumn<bool>("wholeDay");
    QTest::addColumn<bool>("modesKept");
    QTest::addColumn<QStringList>("copied");
    const QStringList tree{"Demos/SF20200315_10_30_25.mp4", "Demos/SF20200315_14_00_00.mp4",
                           "Practice/Student group one/S120200315_10_30_25.mp4"};
    const QStringList flat{"S120200315_10_30_25.mp4", "SF20200315_10_30_25.mp4", "SF20200315_14_00_00.mp4"};
    QTest::newRow("ext4, whole day") << StickFs::Ext4 << true << true << tree;
    QTest::newRow("FAT, whole day") << StickFs::Vfat << true << false << tree;
    QTest::newRow("FAT, one by one") << StickFs::Vfat << false << false << flat;
    QTest::newRow("FAT through FUSE, whole day") << StickFs::VfatFuse << true << false << tree;
    QTest::newRow("FAT through FUSE, one by one") << StickFs::VfatFuse << false << false << flat;
}

void TestCopyJob::copyToStickFilesystem()
{
    QFETCH(StickFs, fs);
    QFETCH(bool, wholeDay);
    QFETCH(bool, modesKept);
    QFETCH(QStringList, copied);
    MountedStick stick;
    MOUNT_STICK_OR_SKIP(stick, fs);
    QList<VideoFileItemInfo> files = records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), "sf");
    files += records(QStringLiteral("student1"), QStringLiteral("student_full"), QStringLiteral("student1"));
    QCOMPARE(files.size(), 3);
    const QByteArray skipped("Copy to the stick: its filesystem keeps no file modes");
    const int before = appLog(m_app->path()).count(skipped);
    CopyJob job;
    QSignalSpy ended(&job, &CopyJob::ended);
    QVERIFY(job.start(files, stick.point(), kDay, wholeDay));
    QVERIFY(ended.wait(30000));
    QVERIFY2(job.state() == CopyJob::Finished, qPrintable(QString::fromUtf8(appLog(m_app->path()).right(400))));
    QCOMPARE(filesUnder(stick.point()), copied);
    for (const QString &name : copied)
        QCOMPARE(readFile(stick.point() + QLatin1Char('/') + name), contentOf(name));
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));
    QCOMPARE(appLog(m_app->path()).count(skipped) - before, modesKept ? 0 : 1);
}

// Another writer takes the stick's room during the copy: the job tells a full stick, in the
// interface language, and leaves nothing of the file on it.
void TestCopyJob::stickFillsUp_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "U disk is out of memory, please try again after cleaning"
                             << "en";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm" << QString::fromUtf8("U盘内存不足，请清理后再试吧")
                             << "cn";
}

void TestCopyJob::stickFillsUp()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, told);
    QFETCH(QString, suffix);
    if (!mayMount())
        QSKIP("mounting a stick needs root");
    MountedStick stick;
    if (!stick.mountTmpfs(10))
        QSKIP("root, but mount was refused (no mount permission, as in a container without it)");
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf")).mid(0, 1);
    QCOMPARE(files.size(), 1);
    DownLoadFileProcessView view;
    view.setStyleSheet(programStyleSheet());
    std::atomic<bool> filled{false};
    connect(
        &view, &DownLoadFileProcessView::updateCopySignalInfo, &view,
        [&](qlonglong cur, qlonglong, QString) {
            if (cur > 0 && !filled.exchange(true)) {
                // One chunk of the recording is on the stick; leave it less than the next.
                const qint64 room = QStorageInfo(stick.point()).bytesAvailable() - (UDiskCopier::kChunkSize / 3);
                QVERIFY(writeFile(stick.point() + QStringLiteral("/filler"), QByteArray(int(room), 'f')));
            }
        },
        Qt::DirectConnection);
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk(files, stick.point(), totalOf(files), kDay, false);
    const bool ended = done.count() > 0 || done.wait(30000);
    const QString text = view.errorText();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(keepScreenshot(&view, QStringLiteral("copyjob_stickfull_") + suffix));
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(ended);
    QVERIFY(filled);
    QCOMPARE(view.jobState(), CopyJob::Failed);
    QCOMPARE(view.job()->failure(), CopyJob::StickFull);
    QCOMPARE(text, told);
    QCOMPARE(filesUnder(stick.point()), QStringList{QStringLiteral("filler")});
    QVERIFY(appLog(m_app->path()).contains("(bytes: no room left on the stick)"));
}

// A stick locked against writing: the copy fails at its first folder, the log names the
// cause, and the recordings stay here.
void TestCopyJob::readOnlyStick()
{
    if (!mayMount())
        QSKIP("mounting a stick image needs root");
    MountedStick stick;
    if (!stick.mountImage(32, QStringLiteral("ro")))
        QSKIP("root, but the image could not be made or mounted (no loop devices, as in some containers)");
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    QCOMPARE(files.size(), 2);
    CopyJob job;
    QSignalSpy ended(&job, &CopyJob::ended);
    QVERIFY(job.start(files, stick.point(), kDay, true));
    QVERIFY(ended.wait(30000));
    QCOMPARE(job.state(), CopyJob::Failed);
    QCOMPARE(job.failure(), CopyJob::CopyFailed);
    QVERIFY(appLog(m_app->path())
                .contains("Copy to the stick failed: cannot open the folder " + QFile::encodeName(stick.point()) +
                          "/Demos (file entries: the stick is read-only)"));
    QCOMPARE(filesUnder(UDiskCopier::dayFolder(kDay)).size(), files.size());
}

// A stick anyone can make, with a link where the copy goes (the demonstration folder, or a
// folder further down) to a folder of this computer: the copy stops at the link with its
// reason, writes nothing through it, and the recordings stay here.
void TestCopyJob::linkOnTheStick_data()
{
    QTest::addColumn<QString>("link");     // on the stick, to the outside folder
    QTest::addColumn<QStringList>("kept"); // on the stick after the copy
    QTest::newRow("the demonstration folder") << "Demos" << QStringList();
    QTest::newRow("a practice group's folder")
        << "Practice/Student group one"
        << QStringList{"Demos/SF20200315_10_30_25.mp4", "Demos/SF20200315_14_00_00.mp4"};
}

void TestCopyJob::linkOnTheStick()
{
    QFETCH(QString, link);
    QFETCH(QStringList, kept);
    if (!mayMount())
        QSKIP("mounting a stick image needs root");
    MountedStick stick;
    if (!stick.mountImage(32))
        QSKIP("root, but the image could not be made or mounted (no loop devices, FUSE or FAT here, as in some "
              "containers)");
    QTemporaryDir outside;
    const QString precious = outside.filePath(QFileInfo(link).fileName() == QLatin1String("Demos")
                                                  ? QStringLiteral("SF20200315_10_30_25.mp4")
                                                  : QStringLiteral("S120200315_10_30_25.mp4"));
    QVERIFY(writeFile(precious, "the teacher's own file"));
    const QString at = stick.point() + QLatin1Char('/') + link;
    QVERIFY(QDir().mkpath(QFileInfo(at).path()));
    QVERIFY(QFile::link(outside.path(), at));

    // In one language, as the program always shows it (the forms' own texts are Chinese).
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/resources/languages/bk_EN.qm")));
    QCoreApplication::installTranslator(&english);
    QList<VideoFileItemInfo> files = records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), "sf");
    files += records(QStringLiteral("student1"), QStringLiteral("student_full"), QStringLiteral("student1"));
    QCOMPARE(files.size(), 3);
    DownLoadFileProcessView view;
    QSignalSpy done(&view, &DownLoadFileProcessView::allFileFinished);
    view.downloadFilesToUDisk(files, stick.point(), totalOf(files), kDay, true);
    QVERIFY(done.count() > 0 || done.wait(30000));
    QCOMPARE(view.jobState(), CopyJob::Failed);
    QCOMPARE(view.job()->failure(), CopyJob::LinkOnStick);
    QCOMPARE(
        view.errorText(),
        QStringLiteral("A folder on the USB stick is a link: the copy stopped. Please remove the link and try again"));
    view.setStyleSheet(programStyleSheet());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(keepScreenshot(&view, QStringLiteral("copyjob_sticklink_") +
                                      QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 1, 1)));
    QCOMPARE(filesUnder(outside.path()), QStringList{QFileInfo(precious).fileName()});
    QCOMPARE(readFile(precious), QByteArray("the teacher's own file"));
    QCOMPARE(filesUnder(stick.point()), kept);
    QVERIFY(QFileInfo(at).isSymLink());
    // Nothing is lost: the day's recordings are still here, whole.
    const QString day = UDiskCopier::dayFolder(kDay);
    QCOMPARE(filesUnder(day), (QStringList{"Demos/SF20200315_10_30_25.mp4", "Demos/SF20200315_14_00_00.mp4",
                                           "Practice/Student group one/S120200315_10_30_25.mp4"}));
    QCOMPARE(readFile(day + QStringLiteral("/Demos/SF20200315_10_30_25.mp4")),
             m_content.value(QStringLiteral("20200315_10_30_25_teacher.mp4")));
}

// The stick is pulled (its file system stops as at a power cut) the moment the job reports
// its end: back in, every recording is there under its own name, whole.
void TestCopyJob::copiedFilesSurviveAPull_data()
{
    QTest::addColumn<bool>("wholeDay");
    QTest::addColumn<QStringList>("copied");
    QTest::newRow("whole day") << true
                               << QStringList{"Demos/SF20200315_10_30_25.mp4", "Demos/SF20200315_14_00_00.mp4",
                                              "Practice/Student group one/S120200315_10_30_25.mp4"};
    QTest::newRow("one by one") << false
                                << QStringList{"S120200315_10_30_25.mp4", "SF20200315_10_30_25.mp4",
                                               "SF20200315_14_00_00.mp4"};
}

void TestCopyJob::copiedFilesSurviveAPull()
{
    QFETCH(bool, wholeDay);
    QFETCH(QStringList, copied);
    if (!mayMount())
        QSKIP("mounting a stick image needs root");
    MountedStick stick;
    // No commit of the stick's journal by time while the job runs: only what the copy syncs.
    if (!stick.mountImage(32, QStringLiteral("commit=300")))
        QSKIP("root, but the image could not be made or mounted (no loop devices, FUSE or FAT here, as in some "
              "containers)");
    QList<VideoFileItemInfo> files = records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), "sf");
    files += records(QStringLiteral("student1"), QStringLiteral("student_full"), QStringLiteral("student1"));
    QCOMPARE(files.size(), 3);
    CopyJob job;
    QSignalSpy ended(&job, &CopyJob::ended);
    QVERIFY(job.start(files, stick.point(), kDay, wholeDay));
    QVERIFY(ended.wait(30000));
    QCOMPARE(job.state(), CopyJob::Finished);
    QVERIFY(stick.cutPower());
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(kDay)));

    QVERIFY(stick.remount());
    QCOMPARE(filesUnder(stick.point()), copied);
    for (const QString &name : copied)
        QCOMPARE(readFile(stick.point() + QLatin1Char('/') + name), contentOf(name));
}

// A pipe stands in the day folder where a downloaded recording was: the copy does not wait
// on it for a writer, it fails at once and keeps the recordings here.
void TestCopyJob::pipeInTheDayFolder()
{
    const QList<VideoFileItemInfo> files =
        records(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QStringLiteral("sf"));
    QCOMPARE(files.size(), 2);
    CopyJob job;
    connect(
        &job, &CopyJob::copyStarted, this,
        [&job] {
            const QByteArray local = QFile::encodeName(job.localPaths().at(1));
            QVERIFY(::unlink(local.constData()) == 0 && ::mkfifo(local.constData(), 0600) == 0);
        },
        Qt::DirectConnection);
    QSignalSpy ended(&job, &CopyJob::ended);
    QVERIFY(job.start(files, m_stick->path(), kDay, false));
    QVERIFY(ended.wait(30000));
    QCOMPARE(job.state(), CopyJob::Failed);
    QCOMPARE(job.failure(), CopyJob::CopyFailed);
    QCOMPARE(filesUnder(m_stick->path()), QStringList{QStringLiteral("SF20200315_10_30_25.mp4")});
    QVERIFY(QFileInfo::exists(job.localPaths().at(0)));
}

void TestCopyJob::deleteOnlyDayFolders()
{
    const QString app = QDir::cleanPath(AppFolder::appDir().absolutePath());
    QVERIFY(writeFile(app + QStringLiteral("/20200316/Demos/a.mp4"), "a"));
    QVERIFY(writeFile(app + QStringLiteral("/keep/b.txt"), "b"));
    QVERIFY(!UDiskCopier::deleteDirectory(app));
    QVERIFY(!UDiskCopier::deleteDirectory(app + QStringLiteral("/keep")));
    QVERIFY(!UDiskCopier::deleteDirectory(app + QStringLiteral("/20200316/..")));
    QVERIFY(!UDiskCopier::deleteDirectory(QString()));
    QVERIFY(!UDiskCopier::deleteDirectory(app + QStringLiteral("/20201345")));
    // A day folder that is a link is refused and its target kept.
    QVERIFY(QFile::link(app + QStringLiteral("/keep"), app + QStringLiteral("/20200317")));
    QVERIFY(!UDiskCopier::deleteDirectory(app + QStringLiteral("/20200317")));
    QVERIFY(QFileInfo::exists(app + QStringLiteral("/keep/b.txt")));
    QFile::remove(app + QStringLiteral("/20200317"));
    QVERIFY(UDiskCopier::deleteDirectory(app + QStringLiteral("/20200316")));
    QVERIFY(!QFileInfo::exists(app + QStringLiteral("/20200316")));
    QVERIFY(UDiskCopier::deleteDirectory(app + QStringLiteral("/20200318")));
    QVERIFY(QFileInfo::exists(app + QStringLiteral("/keep/b.txt")));
}

void TestCopyJob::timeAndUnitTexts()
{
    const QList<QPair<qlonglong, QString>> times{{0, "0s"},     {-3, "0s"},   {59, "59s"},        {60, "1m"},
                                                 {61, "1m 1s"}, {3600, "1h"}, {3725, "1h 2m 5s"}, {86401, "1d 1s"}};
    for (const auto &t : times)
        QCOMPARE(DownLoadFileProcessView::transformTime(t.first), t.second);
    QCOMPARE(DownLoadFileProcessView::transformUnit(0), QStringLiteral("0 B"));
    QCOMPARE(DownLoadFileProcessView::transformUnit(1023), QStringLiteral("1023 B"));
    QCOMPARE(DownLoadFileProcessView::transformUnit(1024), QStringLiteral("1 KB"));
    QCOMPARE(DownLoadFileProcessView::transformUnit(1 << 20), QStringLiteral("1 MB"));
    QCOMPARE(DownLoadFileProcessView::transformUnit(1LL << 30), QStringLiteral("1 GB"));
    QCOMPARE(DownLoadFileProcessView::transformUnit(512 * 1024, true), QStringLiteral("512 KB/S"));
}

QTEST_MAIN(TestCopyJob)
#include "test_copyjob.moc"
