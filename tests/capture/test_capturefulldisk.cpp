// Takes on a disk that fills up (a small file system of the test's own, filled during the
// take): the recording ends by itself, keeps what it recorded as a playable file, says so in
// the teacher's language (what happened and where the file is), and hands the file over as
// any take (queued for upload); a take a program's end left on a full disk is recovered at
// the next start.
#include "AppResources.h"
#include "BoxWatcher.h"
#include "CaptureErrorText.h"
#include "CaptureManager.h"
#include "LoginUser.h"
#include "MediaProbe.h"
#include "ScreenGeometry.h"
#include "ScreenRecordWidget.h"
#include "Screenshots.h"
#include "SmallDisk.h"
#include "TakeRecovery.h"
#include "TakeSupport.h"
#include "TestSupport.h"
#include "UploadRecordThread.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

#include <csignal>

namespace {
// Room for the take's first seconds, filled up while it records.
const qint64 kDiskBytes = 48LL * 1024 * 1024;
const int kDiskFiles = 1000;
} // namespace

class TestCaptureFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void takeEndsAndKeepsWhatItRecorded_data();
    void takeEndsAndKeepsWhatItRecorded();
    void takeLeftOnAFullDiskIsRecoveredAtTheNextStart();

private:
    QString todayFolder() const;

    TestAppDir m_app;
    SmallDisk m_disk;
    QList<QProcess *> m_listeners;
};

void TestCaptureFullDisk::initTestCase()
{
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    QVERIFY(writeUnreachableDeployment(m_app.path()));
    m_listeners = listenToMonitors({QStringLiteral("mic.monitor"), QStringLiteral("spk.monitor")}, this);
    QVERIFY(!m_listeners.isEmpty());
}

void TestCaptureFullDisk::init()
{
    waitAwayFromMidnight(120);
    // The recordings' folder is the small disk; the application's own files (the upload
    // queue, the log) stay beside it.
    QVERIFY(m_disk.mount(m_app.path() + QStringLiteral("/BraskoSaves"), kDiskBytes, kDiskFiles));
    QVERIFY(QDir().mkpath(todayFolder()));
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 640, 360));
    useRealEndpoints(true, true);
    LoginUser::setUserLoginWXId(QStringLiteral("oUnionTeacher"));
}

void TestCaptureFullDisk::cleanup()
{
    if (QTest::currentTestFailed())
        keepFailedTakes(todayFolder(), QString());
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGeometry::setScreenGeometryOverride(QRect());
    LoginUser::setUserLoginWXId(QString());
    QFile::remove(UploadRecordThread::queueFilePath());
    QVERIFY(m_disk.unmount());
}

QString TestCaptureFullDisk::todayFolder() const
{
    return m_app.path() + QStringLiteral("/BraskoSaves/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("/RecordVideo/");
}

void TestCaptureFullDisk::takeEndsAndKeepsWhatItRecorded_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << "EN"
                             << "Error"
                             << "The disk is full: the recording has ended. What was recorded is kept in:\n%1";
    QTest::newRow("Chinese") << "CN" << QString::fromUtf8("错误")
                             << QString::fromUtf8("磁盘已满，录制已结束。已录制的内容保存在：\n%1");
}

void TestCaptureFullDisk::takeEndsAndKeepsWhatItRecorded()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/resources/languages/bk_%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    auto untranslate = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    ScreenRecordWidget bar;
    QSignalSpy closed(&bar, &ScreenRecordWidget::closeWidget);
    QSignalSpy finished(bar.captureManager(), &CaptureManager::sig_captureFinished);
    BoxWatcher boxes(300);
    QList<UploadRecordInfo> queuedWhileBoxOpen;
    boxes.onOpen = [&](const Box &b, QDialog *box) {
        if (b.title == title)
            keepScreenshot(box, QStringLiteral("record_disk_full_") + language.toLower());
        else
            queuedWhileBoxOpen = loadUploadRecords();
    };
    bar.showAndStartRecorder();
    QVERIFY(bar.isRecording());
    const QString video = bar.captureManager()->fileName();
    QVERIFY(video.startsWith(todayFolder()));
    // Part of the take on the disk, then the disk is full.
    QVERIFY(waitUntil([&] { return QFileInfo(video).size() > 64 * 1024; }, 30000));
    QVERIFY(m_disk.fillBytes());

    // The take ends by itself: the box that says why and where the file is, then the take's
    // own box, as after any take.
    QVERIFY(waitUntil([&] { return closed.size() == 1; }, 30000));
    QVERIFY(!bar.isRecording());
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 2 && !QApplication::activeModalWidget(); }, 60000));
    QCOMPARE(boxes.count(title), 1);
    const Box error = boxes.boxes.at(boxes.boxes.first().title == title ? 0 : 1);
    QCOMPARE(QString(error.message).remove(QLatin1Char('\n')), text.arg(video).remove(QLatin1Char('\n')));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), video);

    // Queued as any take, the file playable, nothing of the take left unfinished.
    QCOMPARE(queuedWhileBoxOpen.size(), 1);
    QCOMPARE(queuedWhileBoxOpen.first().videoPath, video);
    QVERIFY(!QFile::exists(TakeRecovery::partialPath(video)));
    QCOMPARE(TakeRecovery::interruptedTakes(todayFolder()), QStringList());
    const MediaProbe p = MediaProbe::read(video, true);
    QVERIFY(p.opened);
    QCOMPARE(p.decodeErrors, 0);
    QVERIFY2(p.videoFrames >= 10, qPrintable(QString::number(p.videoFrames)));
    QVERIFY(p.hasAudio);
    QVERIFY2(std::fabs(p.videoSeconds - p.audioSeconds) < 0.5,
             qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(p.videoSeconds).arg(p.audioSeconds)));
}

void TestCaptureFullDisk::takeLeftOnAFullDiskIsRecoveredAtTheNextStart()
{
    // A program that records onto the disk is held while the disk fills, then killed: its take
    // is left unfinished on a full disk.
    const QString name = QStringLiteral("20240102030405.mp4");
    const QString video = todayFolder() + name;
    QProcess driver;
    QVERIFY(!startTakeDriver(&driver, QStringLiteral(TAKE_DRIVER), m_app.path(), {video}).isEmpty());
    QVERIFY(waitUntil([&] { return QFileInfo(video).size() > 64 * 1024; }, 30000));
    ::kill(pid_t(driver.processId()), SIGSTOP);
    const bool filled = m_disk.fillBytes();
    ::kill(pid_t(driver.processId()), SIGKILL);
    QVERIFY(driver.waitForFinished(10000));
    QVERIFY(filled);
    QVERIFY(QFile::exists(TakeRecovery::partialPath(video)));

    // The next start finds it and it goes the way of a finished take.
    BoxWatcher boxes(300);
    QList<UploadRecordInfo> queued;
    boxes.onOpen = [&](const Box &, QDialog *) { queued = loadUploadRecords(); };
    ScreenRecordWidget bar;
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1 && !QApplication::activeModalWidget(); }, 60000));
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Record"));
    QVERIFY(boxes.boxes.first().message.endsWith(name));
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.first().videoPath, video);
    QVERIFY(!QFile::exists(TakeRecovery::partialPath(video)));
    const MediaProbe p = MediaProbe::read(video);
    QVERIFY(p.opened);
    QCOMPARE(p.decodeErrors, 0);
    QVERIFY2(p.videoFrames >= 10, qPrintable(QString::number(p.videoFrames)));
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestCaptureFullDisk>(argc, argv);
}

#include "test_capturefulldisk.moc"
