#include "ScreenRecordWidget.h"

#include "AppFolder.h"
#include "CaptureManager.h"
#include "Deployment.h"
#include "EndRecordLoading.h"
#include "GetVideoInfoThread.h"
#include "Logger.h"
#include "LoginUser.h"
#include "MessageBoxCustom.h"
#include "OrderedRequests.h"
#include "ScreenGeometry.h"
#include "TakeRecovery.h"
#include "UploadRecordThread.h"
#include "WindowLook.h"

#include "ui_ScreenRecordWidget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
const int kMaxSeconds = 7199;

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The key prefix of a recording named by an earlier run: its date is the folder above "RecordVideo".
QString keyPrefixOf(const QString &path)
{
    const QString date = QFileInfo(path).dir().absolutePath().section(QLatin1Char('/'), -2, -2);
    return QStringLiteral("BraskoSaves/") + date + QLatin1Char('/') + AppFolder::deviceId() +
           QStringLiteral("/RecordVideo/");
}
} // namespace

ScreenRecordWidget::ScreenRecordWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ScreenRecordWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    WindowLook::setTranslucent(this);
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    mHomePos = QPoint(int(screen.width() * 0.044270833333333336), int(screen.height() * 0.8685185185185185));

    mTimer = new QTimer(this);
    mTimer->setInterval(1000);
    mCaptureManager = new CaptureManager(this);

    if (UploadRecordThread *uploader = UploadRecordThread::processThread())
        connect(uploader, &UploadRecordThread::uploadFileSuccessed, this, &ScreenRecordWidget::onUploadFileSuccessed);
    connect(mTimer, &QTimer::timeout, this, &ScreenRecordWidget::onTimerTimeout);
    connect(ui->toolButtonStop, &QToolButton::clicked, this, &ScreenRecordWidget::stopRecorder);
    connect(ui->toolButtonPause, &QToolButton::clicked, this, &ScreenRecordWidget::pauseRecorder);
    connect(mCaptureManager, &CaptureManager::sig_captureFinished, this, &ScreenRecordWidget::getVideoInfo);
    connect(mCaptureManager, &CaptureManager::sig_deviceInvalidated, this, &ScreenRecordWidget::onDeviceInvalidated);
    connect(mCaptureManager, &CaptureManager::sig_error, this, &ScreenRecordWidget::onCaptureError);

    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->metaObject()->indexOfSignal("languageChanged()") >= 0)
        connect(app, SIGNAL(languageChanged()), this, SLOT(retranslateUI()));

    recoverUnfinishedTakes();
}

ScreenRecordWidget::~ScreenRecordWidget()
{
    if (mRecoveryThread) {
        mRecoveryThread->wait();
        delete mRecoveryThread;
    }
    delete ui;
}

// Takes that an earlier run of the program did not finish (it ended during them) are
// rewritten as ordinary files on a thread of their own and then handed over like any other.
void ScreenRecordWidget::recoverUnfinishedTakes()
{
    QStringList takes;
    const QDir saves(AppFolder::appDir().absoluteFilePath(QStringLiteral("BraskoSaves")));
    for (const QString &day : saves.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        takes += TakeRecovery::interruptedTakes(saves.filePath(day + QStringLiteral("/RecordVideo")));
    if (takes.isEmpty())
        return;
    auto recovered = std::make_shared<QStringList>();
    mRecoveryThread = QThread::create([takes, recovered] {
        for (const QString &take : takes) {
            if (TakeRecovery::recover(take))
                *recovered << take;
        }
    });
    connect(mRecoveryThread, &QThread::finished, this, [this, recovered] {
        mRecoveryThread->deleteLater();
        mRecoveryThread = nullptr;
        for (const QString &take : qAsConst(*recovered))
            getVideoInfo(take);
    });
    mRecoveryThread->start();
}

QString ScreenRecordWidget::timeText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ScreenRecordWidget::labelTimeText() const
{
    return ui->labelTime->text();
}

void ScreenRecordWidget::prepareRecorder()
{
    if (!mIsRecording)
        mCaptureManager->prepare();
}

void ScreenRecordWidget::cancelRecorder()
{
    if (!mIsRecording)
        mCaptureManager->stop();
}

void ScreenRecordWidget::showAndStartRecorder()
{
    show();
    move(ScreenGeometry::placeOnScreen(size(), mHomePos));
    // On the screen before the take's clock starts (the start waits for it): its first
    // frame shows the bar.
    repaint();
    QGuiApplication::sync();
    startRecorder();
}

void ScreenRecordWidget::startRecorder()
{
    // A second start while a take runs would name a new file under the running one.
    if (mIsRecording)
        return;
    mRecordSeconds = 0;
    const QString path = makeRecordFilePath();
    mCaptureManager->setFileName(path);
    if (!mCaptureManager->start()) {
        Logger::s_add(QStringLiteral("ScreenRecordWidget::startRecorder the take of %1 did not start").arg(path));
        mKeyPrefixes.remove(path);
        return;
    }
    ui->toolButtonPause->setIcon(QIcon(QStringLiteral(":/resources/images/recorder/pause.png")));
    mIsRecording = true;
    mTimer->start();
}

QString ScreenRecordWidget::makeRecordFilePath()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyyMMdd"));
    const QString folder =
        AppFolder::appDir().absolutePath() + QStringLiteral("/BraskoSaves/") + date + QStringLiteral("/RecordVideo/");
    QDir().mkpath(folder);
    const QString path = folder + now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".mp4");
    mObjectKeyPrefix = QStringLiteral("BraskoSaves/") + date + QLatin1Char('/') + AppFolder::deviceId() +
                       QStringLiteral("/RecordVideo/");
    mKeyPrefixes.insert(path, mObjectKeyPrefix);
    return path;
}

void ScreenRecordWidget::onTimerTimeout()
{
    if (mRecordSeconds > kMaxSeconds) {
        finishRecording();
        return;
    }
    ++mRecordSeconds;
    ui->labelTime->setText(timeText(mRecordSeconds));
}

void ScreenRecordWidget::pauseRecorder()
{
    if (!mIsRecording)
        return;
    if (mIsPaused) {
        ui->toolButtonPause->setIcon(QIcon(QStringLiteral(":/resources/images/recorder/pause.png")));
        mCaptureManager->pause(false);
        mIsPaused = false;
        mTimer->start();
    } else {
        ui->toolButtonPause->setIcon(QIcon(QStringLiteral(":/resources/images/recorder/start.png")));
        mCaptureManager->pause(true);
        mIsPaused = true;
        mTimer->stop();
    }
}

void ScreenRecordWidget::stopRecorder()
{
    auto *loading = new EndRecordLoading();
    connect(mCaptureManager, &CaptureManager::sig_captureFinished, loading, &EndRecordLoading::stop);
    loading->start();
    finishRecording();
}

void ScreenRecordWidget::finishRecording()
{
    // The engine's stop runs the event loop: a failure reported meanwhile must not end it again.
    if (mIsFinishing)
        return;
    const bool active = mIsRecording || isVisible();
    mIsFinishing = true;
    mTimer->stop();
    mIsRecording = false;
    mIsPaused = false;
    ui->labelTime->setText(timeText(0));
    close();
    if (active)
        emit closeWidget();
    mCaptureManager->stop();
    mIsFinishing = false;
}

void ScreenRecordWidget::finishBeforeQuit()
{
    if (!mIsRecording)
        return;
    mTimer->stop();
    mIsRecording = false;
    mIsPaused = false;
    ui->labelTime->setText(timeText(0));
    close();
    mCaptureManager->stop();
}

void ScreenRecordWidget::getVideoInfo(QString videoName)
{
    // One line a take: the daily log alone, as the take's statistics.
    Logger::s_addToFileOnly(QStringLiteral("ScreenRecordWidget::getVideoInfo %1").arg(videoName));
    UploadRecordInfo info;
    info.videoPath = videoName;
    auto *probe = new GetVideoInfoThread(this);
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    connect(probe, &GetVideoInfoThread::sig_getVideoInfoOK, this, &ScreenRecordWidget::uploadFile);
    probe->setRecordInfo(info);
    probe->start(QThread::InheritPriority);
}

void ScreenRecordWidget::uploadFile(UploadRecordInfo info)
{
    // The file this record was probed from (a later take may already have a new name).
    const QString path = info.videoPath;
    const QString prefix = mKeyPrefixes.contains(path) ? mKeyPrefixes.take(path) : keyPrefixOf(path);
    const bool twoHours = mRecordSeconds > kMaxSeconds;
    const QString unionId = LoginUser::getUserLoginWXId();
    QString subject;
    QString message;
    if (!unionId.isEmpty()) {
        info.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        info.imageName = fileNameOf(info.imagePath);
        info.videoName = fileNameOf(info.videoPath);
        info.deviceId = AppFolder::deviceId();
        info.unionId = unionId;
        info.imageKey = info.imageName.isEmpty() ? QString() : prefix + info.imageName;
        info.videoKey = prefix + info.videoName;
        appendUploadRecord(info);
        if (UploadRecordThread *uploader = UploadRecordThread::processThread())
            uploader->startUpload();
        subject = twoHours ? tr("Recording teaching completed, Please rest properly")
                           : tr("Recording teaching completed, Blackboard is syncing");
        message = tr("The video file is saved in:\n") + path;
    } else {
        subject =
            twoHours ? tr("Recording teaching completed, Please rest properly") : tr("Recording teaching completed");
        message = tr("The video file is saved in:\n") + QStringLiteral("\r\n") + path;
    }
    const int result = MessageBoxCustom::showSubjectMessage(nullptr, tr("Record"), subject, Qt::AlignLeft, message,
                                                            Qt::AlignLeft | Qt::AlignTop, tr("Open folder"), tr("Sure"),
                                                            MessageBoxCustom::PrimaryCancel);
    if (result == MessageBoxCustom::ResultOk)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path.left(path.lastIndexOf(QLatin1Char('/')))));
    if (unionId.isEmpty()) {
        if (!info.imagePath.isEmpty())
            QFile::remove(info.imagePath);
        Logger::s_addToFileOnly(
            QStringLiteral("ScreenRecordWidget::uploadFile nobody is logged in: %1 is not uploaded").arg(path));
    }
}

void ScreenRecordWidget::onUploadFileSuccessed(UploadRecordInfo info, bool b)
{
    if (!b || info.unionId.isEmpty())
        return;
    const QString base = Deployment::uploadBucketPublicUrl();
    QJsonObject entry;
    entry.insert(QStringLiteral("device_id"), info.deviceId);
    entry.insert(QStringLiteral("unionid"), info.unionId);
    entry.insert(QStringLiteral("type"), QStringLiteral("3"));
    entry.insert(QStringLiteral("image"), info.imageKey.isEmpty() ? QString() : base + info.imageKey);
    entry.insert(QStringLiteral("video_path"), base + info.videoKey);
    entry.insert(QStringLiteral("video_time"), info.videoTime);
    entry.insert(QStringLiteral("file_memory"), info.fileSize);
    entry.insert(QStringLiteral("time"), info.time);
    // In queue order: each entry leaves once the one before it has its answer.
    OrderedRequests::send(NetworkManager::AddBlackBoard, entry);
}

void ScreenRecordWidget::onCaptureError(QString error)
{
    if (mIsErrorShown)
        return;
    mIsErrorShown = true;
    finishRecording();
    MessageBoxCustom::showMessage(nullptr, tr("Error"), error, tr("Sure"), QString(), MessageBoxCustom::PrimaryOk);
    mIsErrorShown = false;
}

void ScreenRecordWidget::onDeviceInvalidated()
{
    finishRecording();
    MessageBoxCustom::showSubjectMessage(nullptr, tr("Error"), tr("Microphone disconnected"), Qt::AlignLeft,
                                         tr("Recording video has ended, please check if microphone is connected"),
                                         Qt::AlignLeft | Qt::AlignTop, tr("Sure"), QString(),
                                         MessageBoxCustom::PrimaryOk);
}

void ScreenRecordWidget::retranslateUI()
{
    ui->retranslateUi(this);
    ui->labelTime->setText(timeText(mIsRecording ? mRecordSeconds : 0));
}

void ScreenRecordWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void ScreenRecordWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        mIsDragging = true;
        mLastGlobalPos = event->globalPos();
    }
    QWidget::mousePressEvent(event);
}

void ScreenRecordWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (mIsDragging) {
        const QPoint target = pos() + (event->globalPos() - mLastGlobalPos);
        if (ScreenGeometry::primaryScreenGeometry().contains(QRect(target, size())))
            move(target);
        mLastGlobalPos = event->globalPos();
    }
    QWidget::mouseMoveEvent(event);
}

void ScreenRecordWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mIsDragging = false;
    QWidget::mouseReleaseEvent(event);
}
