// The recording bar on the real path (X display, sound server, local object storage and web
// service): a take through the stop button to the uploaded objects and the index entry, the
// clock, pause, the two-hour cap, error boxes, logged-out takes and dragging.
#include "AppFolder.h"
#include "AppResources.h"
#include "BoxWatcher.h"
#include "CaptureManager.h"
#include "EndRecordLoading.h"
#include "GetVideoInfoThread.h"
#include "LoginUser.h"
#include "MediaProbe.h"
#include "NetworkAccess.h"
#include "PrintedOutput.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "ScreenRecordWidget.h"
#include "Screenshots.h"
#include "TakeRecovery.h"
#include "TakeSupport.h"
#include "TestSupport.h"
#include "UploadRecordThread.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <functional>

namespace {
const char *kKeyId = "BRASKOTESTKEY001";
const char *kSecret = "BraskoTestSecret0123456789wxyz";

QList<EndRecordLoading *> overlays()
{
    QList<EndRecordLoading *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *o = qobject_cast<EndRecordLoading *>(w))
            out << o;
    }
    return out;
}

// Clicks a widget's centre through the X server.
bool clickOnScreen(QWidget *w)
{
    const QPoint c = w->mapToGlobal(w->rect().center());
    return runXdotool({"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"});
}
} // namespace

class TestRecordBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void takeIsRecordedQueuedUploadedAndIndexed();
    void loggedOutTakeStaysOnDiskOnly();
    void clockCountsAndPauseStopsIt();
    void pauseBeforeAStartChangesNothing();
    void twoHourCap_data();
    void twoHourCap();
    void failuresShowOneBoxAndFinish_data();
    void failuresShowOneBoxAndFinish();
    void uploadReportsWithoutAUserPostNothing_data();
    void uploadReportsWithoutAUserPostNothing();
    void takeWithoutThumbnailIsStillUploaded();
    void dragStaysOnTheScreen();
    void unfinishedTakeIsHandedOverAtTheNextStart();

private:
    QList<QJsonObject> indexEntries() const;
    QString todayFolder() const;
    // Records a short take on the bar and waits for its completion box to close.
    bool runTake(ScreenRecordWidget *bar, BoxWatcher *boxes, int ms);

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    UploadRecordThread *m_uploader = nullptr;
    QList<QProcess *> m_listeners;
};

void TestRecordBar::initTestCase()
{
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QVERIFY(writeServiceDeployment(m_app->path(), m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   m_web.baseUrl()));
    // The process's upload thread, made before any bar as at start-up.
    m_uploader = new UploadRecordThread();
    QCOMPARE(UploadRecordThread::processThread(), m_uploader);
    m_listeners = listenToMonitors({QStringLiteral("mic.monitor"), QStringLiteral("spk.monitor")}, this);
    QVERIFY(!m_listeners.isEmpty());
}

void TestRecordBar::cleanupTestCase()
{
    endProcesses(m_listeners);
    delete m_uploader;
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

void TestRecordBar::init()
{
    waitAwayFromMidnight();
    QVERIFY(m_storage.reset());
    QVERIFY(m_web.reset());
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 640, 360));
    useRealEndpoints(true, true);
    LoginUser::setUserLoginWXId(QString());
}

void TestRecordBar::cleanup()
{
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGeometry::setScreenGeometryOverride(QRect());
    LoginUser::setUserLoginWXId(QString());
    m_uploader->wait(30000);
    QFile::remove(UploadRecordThread::queueFilePath());
}

QString TestRecordBar::todayFolder() const
{
    return m_app->path() + QStringLiteral("/BraskoSaves/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("/RecordVideo/");
}

QList<QJsonObject> TestRecordBar::indexEntries() const
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : m_web.requestLog()) {
        const QJsonObject e = v.toObject();
        if (e.value("path").toString().endsWith(QLatin1String("/blackboard/addsingleblackboard")))
            out << QJsonDocument::fromJson(LocalServerProcess::body(e)).object();
    }
    return out;
}

bool TestRecordBar::runTake(ScreenRecordWidget *bar, BoxWatcher *boxes, int ms)
{
    const int before = boxes->boxes.size();
    bar->showAndStartRecorder();
    if (!bar->isRecording())
        return false;
    QTest::qWait(ms);
    bar->stopRecorder();
    return waitUntil([&] { return boxes->boxes.size() > before && QApplication::activeModalWidget() == nullptr; },
                     15000);
}

void TestRecordBar::takeIsRecordedQueuedUploadedAndIndexed()
{
    LoginUser::setUserLoginWXId(QStringLiteral("oUnionTeacher"));
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/resources/languages/bk_EN.qm")));
    QCoreApplication::installTranslator(&english);
    auto untranslate = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });

    ScreenRecordWidget bar;
    QSignalSpy closed(&bar, &ScreenRecordWidget::closeWidget);
    QSignalSpy uploaded(m_uploader, &UploadRecordThread::uploadFileSuccessed);
    BoxWatcher boxes(300);
    QList<UploadRecordInfo> queuedWhileBoxOpen;
    boxes.onOpen = [&](const Box &, QDialog *box) {
        queuedWhileBoxOpen = loadUploadRecords();
        keepScreenshot(box, QStringLiteral("record_done_en"));
    };
    // The first upload waits, so the record is still queued while the box is open.
    QVERIFY(
        m_storage.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 1500}, {"path", "/braskosave/"}, {"count", 1}}));

    bar.showAndStartRecorder();
    QVERIFY(bar.isRecording());
    // At its home place, raised where the screen is too low to hold it there.
    QCOMPARE(bar.pos().x(), bar.homePos().x());
    QVERIFY(bar.pos().y() <= bar.homePos().y());
    QVERIFY(ScreenGeometry::primaryScreenAvailableGeometry().contains(bar.frameGeometry()));
    const QString video = bar.captureManager()->fileName();
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(todayFolder()) +
                                QStringLiteral("\\d{14}\\.mp4$"))
                 .match(video)
                 .hasMatch(),
             qPrintable(video));
    const QString name = video.mid(video.lastIndexOf('/') + 1);
    const QString jpg = video.left(video.size() - 3) + QStringLiteral("jpg");
    const QString prefix = QStringLiteral("BraskoSaves/%1/%2/RecordVideo/")
                               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), AppFolder::deviceId());
    QCOMPARE(bar.objectKeyPrefix(), prefix);
    QTest::qWait(2500);
    QVERIFY(bar.labelTimeText().startsWith(QLatin1String("00:00:0")));
    QVERIFY(keepScreenshot(&bar, QStringLiteral("record_bar")));

    // Stop through the X server, as a teacher does.
    QVERIFY(clickOnScreen(bar.findChild<QToolButton *>(QStringLiteral("toolButtonStop"))));
    QVERIFY(waitUntil([&] { return closed.size() == 1; }, 10000));
    QVERIFY(!bar.isVisible());
    QVERIFY(!bar.isRecording());
    // The "Saving" overlay goes with the finished file, well before its 5 s limit.
    QVERIFY(waitUntil([] { return overlays().isEmpty(); }, 3000));

    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1; }, 15000));
    const Box done = boxes.boxes.first();
    QCOMPARE(done.title, QStringLiteral("Record"));
    QCOMPARE(done.subject, QStringLiteral("Recording completed, syncing"));
    QVERIFY2(done.message.endsWith(name), qPrintable(done.message));
    QCOMPARE(done.ok, QStringLiteral("Open folder"));
    QCOMPARE(done.cancel, QStringLiteral("OK"));

    // The queued record, all eleven fields.
    QCOMPARE(queuedWhileBoxOpen.size(), 1);
    const UploadRecordInfo r = queuedWhileBoxOpen.first();
    QCOMPARE(r.unionId, QStringLiteral("oUnionTeacher"));
    QCOMPARE(r.videoPath, video);
    QCOMPARE(r.videoKey, prefix + name);
    QCOMPARE(r.imagePath, jpg);
    QCOMPARE(r.imageKey, prefix + name.left(14) + QStringLiteral(".jpg"));
    QCOMPARE(r.imageName, name.left(14) + QStringLiteral(".jpg"));
    QCOMPARE(r.fileSize, QFileInfo(video).size());
    QCOMPARE(r.videoName, name);
    QCOMPARE(r.deviceId, AppFolder::deviceId());
    QVERIFY2(r.videoTime == QLatin1String("2") || r.videoTime == QLatin1String("3"), qPrintable(r.videoTime));
    QVERIFY(QDateTime::fromString(r.time, QStringLiteral("yyyyMMddhhmmss")).isValid());

    // Uploaded, then announced once with the record's facts.
    QVERIFY(waitUntil([&] { return uploaded.size() == 1; }, 30000));
    QVERIFY(waitUntil([&] { return indexEntries().size() == 1; }, 10000));
    QCOMPARE(readFile(m_store.filePath(QStringLiteral("braskosave/") + r.videoKey)), readFile(video));
    QVERIFY(QFile::exists(m_store.filePath(QStringLiteral("braskosave/") + r.imageKey)));
    QVERIFY(!QFile::exists(jpg));
    QVERIFY(QFile::exists(video));
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    const QString base = m_storage.baseUrl() + QStringLiteral("/braskosave/");
    const QJsonObject entry = indexEntries().first();
    const QJsonObject expected{{"device_id", r.deviceId},
                               {"unionid", r.unionId},
                               {"type", "3"},
                               {"image", base + r.imageKey},
                               {"video_path", base + r.videoKey},
                               {"video_time", r.videoTime},
                               {"file_memory", double(r.fileSize)},
                               {"time", r.time}};
    QCOMPARE(entry, expected);

    // The bar (filmed as it counts) is on the picture from the take's first frame on.
    const QPoint onBar = bar.pos() + QPoint(8, bar.height() / 2);
    const MediaProbe p = MediaProbe::read(video, false, {onBar});
    QVERIFY(p.opened && p.hasVideo && p.hasAudio);
    QCOMPARE(p.width, 640);
    QVERIFY(p.luma.size() > 15);
    QVERIFY2(qAbs(p.luma.first().first() - p.luma[15].first()) < 16,
             qPrintable(QStringLiteral("%1 %2").arg(p.luma.first().first()).arg(p.luma[15].first())));
}

void TestRecordBar::loggedOutTakeStaysOnDiskOnly()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/resources/languages/bk_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    auto untranslate = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });

    ScreenRecordWidget bar;
    BoxWatcher boxes;
    boxes.onOpen = [](const Box &, QDialog *box) { keepScreenshot(box, QStringLiteral("record_done_zh")); };
    const int logStart = appLog(m_app->path()).size();
    // The take's Qt messages, debug ones shown as in the program.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    PrintedOutput printed;
    QVERIFY(printed.begin());
    const bool took = runTake(&bar, &boxes, 1500);
    printed.end();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(took);
    const QString video = bar.captureManager()->fileName();
    // The take's lines (its file probed, not uploaded without a user) are in the daily log alone.
    const QByteArray logged = appLog(m_app->path()).mid(logStart);
    for (const QString &line :
         {QStringLiteral("ScreenRecordWidget::getVideoInfo %1").arg(video), QStringLiteral("GetVideoInfoThread::run "),
          QStringLiteral("ScreenRecordWidget::uploadFile nobody is logged in: %1").arg(video)})
        QVERIFY2(logged.contains(line.toUtf8()), logged.right(2000).constData());
    const QString printedLine =
        printed.holding({QStringLiteral("ScreenRecordWidget::"), QStringLiteral("GetVideoInfoThread::")});
    QVERIFY2(printedLine.isEmpty(), qPrintable(printedLine));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("录制"));
    QCOMPARE(boxes.boxes.first().subject, QStringLiteral("录制教学完成"));
    QVERIFY(boxes.boxes.first().message.endsWith(video.mid(video.lastIndexOf('/') + 1)));
    // An empty line between the text and the path, unless the box shortened the message from
    // the left (a long folder path with wide letters, as a test's temporary folder may have).
    const QString shown = boxes.boxes.first().message;
    if (!shown.startsWith(QChar(0x2026)))
        QVERIFY2(shown.contains(QLatin1String("\n\r\n")), qPrintable(shown));

    QVERIFY(QFile::exists(video));
    QVERIFY(!QFile::exists(video.left(video.size() - 3) + QStringLiteral("jpg")));
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
    QTest::qWait(300);
    QVERIFY(m_storage.requestLog().isEmpty());
    QVERIFY(indexEntries().isEmpty());
}

void TestRecordBar::clockCountsAndPauseStopsIt()
{
    ScreenRecordWidget bar;
    BoxWatcher boxes;
    bar.showAndStartRecorder();
    QVERIFY(bar.isRecording());
    QVERIFY(bar.tickTimer()->isActive());
    QCOMPARE(bar.tickTimer()->interval(), 1000);

    // The injected clock: ten ticks are ten seconds.
    bar.tickTimer()->stop();
    bar.onTimerTimeout();
    QCOMPARE(bar.labelTimeText(), QStringLiteral("00:00:01"));
    for (int i = 1; i < 10; ++i)
        bar.onTimerTimeout();
    QCOMPARE(bar.labelTimeText(), QStringLiteral("00:00:10"));

    // A fast clock runs while recording and stands still while paused.
    bar.tickTimer()->setInterval(20);
    bar.tickTimer()->start();
    QTest::qWait(200);
    bar.pauseRecorder();
    QVERIFY(bar.isPaused());
    QVERIFY(!bar.tickTimer()->isActive());
    const QString paused = bar.labelTimeText();
    QVERIFY(keepScreenshot(&bar, QStringLiteral("record_bar_paused")));
    QVERIFY(paused > QStringLiteral("00:00:10"));
    QTest::qWait(300);
    QCOMPARE(bar.labelTimeText(), paused);
    bar.pauseRecorder();
    QVERIFY(!bar.isPaused());
    QTest::qWait(200);
    QVERIFY(bar.labelTimeText() > paused);

    bar.stopRecorder();
    QCOMPARE(bar.labelTimeText(), QStringLiteral("00:00:00"));
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1 && !QApplication::activeModalWidget(); }, 15000));
}

void TestRecordBar::pauseBeforeAStartChangesNothing()
{
    ScreenRecordWidget bar;
    bar.pauseRecorder();
    QVERIFY(!bar.isPaused());
    QVERIFY(!bar.isRecording());
    QVERIFY(!bar.tickTimer()->isActive());
    QCOMPARE(bar.labelTimeText(), QStringLiteral("00:00:00"));
}

void TestRecordBar::twoHourCap_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("ended");
    QTest::newRow("stopped at 7199 s") << 7199 << "Recording teaching completed" << false;
    QTest::newRow("two hours end by themselves")
        << 7201 << "Recording teaching completed, Please rest properly" << true;
}

void TestRecordBar::twoHourCap()
{
    QFETCH(int, ticks);
    QFETCH(QString, subject);
    QFETCH(bool, ended);
    ScreenRecordWidget bar;
    QSignalSpy closed(&bar, &ScreenRecordWidget::closeWidget);
    BoxWatcher boxes;
    boxes.onOpen = [ended](const Box &, QDialog *box) {
        if (ended)
            keepScreenshot(box, QStringLiteral("record_two_hours"));
    };
    // The overlay lives only while the engine finishes the file: look for it all along.
    bool overlaySeen = false;
    QTimer overlayPoll;
    connect(&overlayPoll, &QTimer::timeout, [&] { overlaySeen = overlaySeen || !overlays().isEmpty(); });
    overlayPoll.start(5);
    bar.showAndStartRecorder();
    QVERIFY(bar.isRecording());
    bar.tickTimer()->stop();
    QTest::qWait(1500); // a file with pictures in it
    for (int i = 0; i < ticks && bar.isRecording(); ++i) {
        bar.onTimerTimeout();
        if (i == 7199)
            QCOMPARE(bar.labelTimeText(), QStringLiteral("02:00:00"));
    }
    QCOMPARE(bar.isRecording(), !ended);
    if (!ended)
        bar.stopRecorder();
    QCOMPARE(closed.size(), 1);
    // Only the user's stop shows the "Saving" overlay.
    QCOMPARE(overlaySeen, !ended);
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1 && !QApplication::activeModalWidget(); }, 15000));
    QCOMPARE(boxes.boxes.first().subject, subject);
}

void TestRecordBar::failuresShowOneBoxAndFinish_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("message");
    QTest::newRow("engine error") << "error" << QString() << "Disk is full";
    QTest::newRow("microphone lost") << "microphone"
                                     << "Microphone disconnected"
                                     << "Recording video has ended, please check if microphone is connected";
}

void TestRecordBar::failuresShowOneBoxAndFinish()
{
    QFETCH(QString, failure);
    QFETCH(QString, subject);
    QFETCH(QString, message);
    ScreenRecordWidget bar;
    QSignalSpy closed(&bar, &ScreenRecordWidget::closeWidget);
    BoxWatcher boxes(500);
    bar.showAndStartRecorder();
    QVERIFY(bar.isRecording());
    QTest::qWait(1000);
    CaptureManager *engine = bar.captureManager();
    if (failure == QLatin1String("error")) {
        // The second report arrives while the first box is open.
        QMetaObject::invokeMethod(engine, "sig_error", Qt::QueuedConnection, Q_ARG(QString, message));
        QMetaObject::invokeMethod(engine, "sig_error", Qt::QueuedConnection, Q_ARG(QString, message));
    } else {
        QMetaObject::invokeMethod(engine, "sig_deviceInvalidated", Qt::QueuedConnection);
    }
    // The error box, then the completion box of the finished file.
    QVERIFY(waitUntil([&] { return boxes.count(QStringLiteral("Record")) == 1 && !QApplication::activeModalWidget(); },
                      15000));
    QTest::qWait(300);
    QCOMPARE(boxes.count(QStringLiteral("Error")), 1);
    const Box error = boxes.boxes.at(boxes.boxes.first().title == QLatin1String("Error") ? 0 : 1);
    QCOMPARE(error.title, QStringLiteral("Error"));
    QCOMPARE(error.subject, subject);
    // (The box breaks a long message into lines.)
    QCOMPARE(QString(error.message).remove(QLatin1Char('\n')), message);
    QCOMPARE(error.ok, QStringLiteral("Sure"));
    QCOMPARE(error.cancel, QString());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!bar.isRecording());
    const MediaProbe p = MediaProbe::read(bar.captureManager()->fileName());
    QVERIFY(p.opened && p.hasVideo);
}

void TestRecordBar::uploadReportsWithoutAUserPostNothing_data()
{
    QTest::addColumn<QString>("unionId");
    QTest::addColumn<bool>("b");
    QTest::newRow("flag false") << "oUnion" << false;
    QTest::newRow("no user") << "" << true;
}

void TestRecordBar::uploadReportsWithoutAUserPostNothing()
{
    QFETCH(QString, unionId);
    QFETCH(bool, b);
    ScreenRecordWidget bar;
    UploadRecordInfo r;
    r.unionId = unionId;
    r.videoKey = QStringLiteral("BraskoSaves/x.mp4");
    bar.onUploadFileSuccessed(r, b);
    // The same report with a user and true is posted, so the server is heard from.
    r.unionId = QStringLiteral("oUnionCheck");
    bar.onUploadFileSuccessed(r, true);
    QVERIFY(waitUntil([&] { return indexEntries().size() == 1; }, 5000));
    QTest::qWait(200);
    QCOMPARE(indexEntries().size(), 1);
    QCOMPARE(indexEntries().first().value("unionid").toString(), QStringLiteral("oUnionCheck"));
}

void TestRecordBar::takeWithoutThumbnailIsStillUploaded()
{
    // The probe could save no key frame: the video is queued, uploaded and indexed alone.
    LoginUser::setUserLoginWXId(QStringLiteral("oUnionTeacher"));
    ScreenRecordWidget bar;
    QSignalSpy uploaded(m_uploader, &UploadRecordThread::uploadFileSuccessed);
    BoxWatcher boxes;
    QList<UploadRecordInfo> queued;
    boxes.onOpen = [&](const Box &, QDialog *) { queued = loadUploadRecords(); };
    QVERIFY(
        m_storage.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 800}, {"path", "/braskosave/"}, {"count", 1}}));
    const QString video = todayFolder() + QStringLiteral("20260309101500.mp4");
    QVERIFY(writeFile(video, QByteArray(3000, 'v')));
    UploadRecordInfo probed;
    probed.videoPath = video;
    probed.fileSize = 3000;
    probed.videoTime = QStringLiteral("4");
    bar.uploadFile(probed);

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().subject, QStringLiteral("Recording teaching completed, Blackboard is syncing"));
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.first().videoName, QStringLiteral("20260309101500.mp4"));
    QCOMPARE(queued.first().videoKey,
             QStringLiteral("BraskoSaves/%1/%2/RecordVideo/20260309101500.mp4")
                 .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), AppFolder::deviceId()));
    QVERIFY(queued.first().imagePath.isEmpty() && queued.first().imageKey.isEmpty());
    QVERIFY(waitUntil([&] { return uploaded.size() == 1 && indexEntries().size() == 1; }, 20000));
    QCOMPARE(readFile(m_store.filePath(QStringLiteral("braskosave/") + queued.first().videoKey)), readFile(video));
    QCOMPARE(indexEntries().first().value("image").toString(), QString());
    QCOMPARE(indexEntries().first().value("video_path").toString(),
             m_storage.baseUrl() + QStringLiteral("/braskosave/") + queued.first().videoKey);
}

void TestRecordBar::dragStaysOnTheScreen()
{
    ScreenGeometry::setScreenGeometryOverride(QRect());
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    ScreenRecordWidget bar;
    QCOMPARE(bar.homePos(), QPoint(int(screen.width() * 85 / 1920.0), int(screen.height() * 938 / 1080.0)));
    bar.show();
    bar.move(bar.homePos());
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto *label = bar.findChild<QLabel *>(QStringLiteral("labelTime"));
    auto drag = [&](int dx, int dy) {
        const QPoint c = label->mapToGlobal(label->rect().center());
        return runXdotool({"mousemove", QString::number(c.x()), QString::number(c.y()), "mousedown", "1", "mousemove",
                           QString::number(c.x() + dx), QString::number(c.y() + dy), "mouseup", "1"});
    };
    const QPoint home = bar.pos();
    QVERIFY(drag(150, -300));
    QVERIFY(waitUntil([&] { return bar.pos() == home + QPoint(150, -300); }, 3000));
    // Any part past the bottom edge: the bar stays.
    const QPoint inside = bar.pos();
    QVERIFY(drag(0, screen.bottom() - inside.y()));
    QTest::qWait(300);
    QCOMPARE(bar.pos(), inside);
    // Past the left edge as well.
    QVERIFY(drag(-inside.x() - 5, 0));
    QTest::qWait(300);
    QCOMPARE(bar.pos(), inside);
}

void TestRecordBar::unfinishedTakeIsHandedOverAtTheNextStart()
{
    // A take of an earlier run of the program that was killed in the middle of it.
    LoginUser::setUserLoginWXId(QStringLiteral("oUnionTeacher"));
    QVERIFY(QDir().mkpath(todayFolder()));
    const QString name = QStringLiteral("20240102030405.mp4");
    const QString video = todayFolder() + name;
    auto remove = qScopeGuard([&] {
        QFile::remove(video);
        QFile::remove(TakeRecovery::partialPath(video));
        QFile::remove(GetVideoInfoThread::thumbnailPath(video));
    });
    QProcess driver;
    QVERIFY(!startTakeDriver(&driver, QStringLiteral(TAKE_DRIVER), m_app->path(), {video}).isEmpty());
    QTest::qWait(3000);
    driver.kill();
    QVERIFY(driver.waitForFinished(5000));
    QVERIFY(QFile::exists(TakeRecovery::partialPath(video)));

    // The next start: the bar finds it, and it goes the way of a finished take.
    QSignalSpy uploaded(m_uploader, &UploadRecordThread::uploadFileSuccessed);
    BoxWatcher boxes(300);
    QList<UploadRecordInfo> queued;
    boxes.onOpen = [&](const Box &, QDialog *) { queued = loadUploadRecords(); };
    QVERIFY(
        m_storage.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 1500}, {"path", "/braskosave/"}, {"count", 1}}));
    ScreenRecordWidget bar;
    QVERIFY(waitUntil([&] { return boxes.boxes.size() == 1 && !QApplication::activeModalWidget(); }, 30000));
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Record"));
    QCOMPARE(boxes.boxes.first().subject, QStringLiteral("Recording teaching completed, Blackboard is syncing"));
    QVERIFY(boxes.boxes.first().message.endsWith(name));
    QVERIFY(!QFile::exists(TakeRecovery::partialPath(video)));
    QCOMPARE(queued.size(), 1);
    const UploadRecordInfo r = queued.first();
    const QString prefix = QStringLiteral("BraskoSaves/%1/%2/RecordVideo/")
                               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), AppFolder::deviceId());
    QCOMPARE(r.videoPath, video);
    QCOMPARE(r.videoKey, prefix + name);
    QCOMPARE(r.imagePath, GetVideoInfoThread::thumbnailPath(video));
    QCOMPARE(r.fileSize, QFileInfo(video).size());
    QVERIFY2(r.videoTime.toInt() >= 1, qPrintable(r.videoTime));
    // An ordinary MP4 of the take's parameters.
    const MediaProbe p = MediaProbe::read(video);
    QVERIFY(p.opened && p.hasVideo && p.hasAudio);
    QCOMPARE(p.timeBaseDen, 15);
    QCOMPARE(p.frameRate, 15.0);
    QVERIFY(p.videoSeconds >= 1);
    QVERIFY(waitUntil([&] { return uploaded.size() == 1; }, 30000));
    QVERIFY(waitUntil([&] { return indexEntries().size() == 1; }, 10000));
    QCOMPARE(readFile(m_store.filePath(QStringLiteral("braskosave/") + r.videoKey)), readFile(video));
}

QTEST_MAIN(TestRecordBar)
#include "test_recordbar.moc"
