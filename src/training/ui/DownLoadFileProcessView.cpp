#include "DownLoadFileProcessView.h"

#include "CircleProgressWidget.h"
#include "HttpDownloadManager.h"
#include "Logger.h"
#include "MessageBoxCustom.h"
#include "RecordFileInfo.h"
#include "RecordSelection.h"
#include "ScreenGeometry.h"
#include "UDiskCopier.h"
#include "VideoApi.h"
#include "VolumeWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStorageInfo>
#include <QStyleOption>
#include <QThread>
#include <QToolButton>

#include <cmath>

DownLoadFileProcessView::DownLoadFileProcessView(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    retranslateForm();
    mCopier = new UDiskCopier(this);
    hide();
    initView();
}

DownLoadFileProcessView::~DownLoadFileProcessView()
{
    if (mWorker) {
        mCopier->cancel();
        mWorker->wait();
    }
    delete mDownloadManager;
    delete mCircleWidget;
}

void DownLoadFileProcessView::buildForm()
{
    setObjectName(QStringLiteral("DownLoadFileProcessView"));
    setFixedSize(756, 665);
    mWidgetTitle = new QWidget(this);
    mWidgetTitle->setObjectName(QStringLiteral("widgetTitle"));
    mWidgetTitle->setGeometry(0, 0, 756, 70);
    auto *titleRow = new QHBoxLayout(mWidgetTitle);
    titleRow->setSpacing(10);
    titleRow->setContentsMargins(25, 0, 20, 0);
    mLabelTitle = new QLabel(mWidgetTitle);
    mLabelTitle->setObjectName(QStringLiteral("labelTitle"));
    mToolButtonClose = new QToolButton(mWidgetTitle);
    mToolButtonClose->setObjectName(QStringLiteral("toolButtonClose"));
    mToolButtonClose->setFixedSize(30, 30);
    mToolButtonClose->setIcon(QIcon(QStringLiteral(":/resources/images/video/copy_close_btn.png")));
    mToolButtonClose->setIconSize(QSize(18, 18));
    titleRow->addWidget(mLabelTitle);
    titleRow->addStretch();
    titleRow->addWidget(mToolButtonClose);

    auto label = [this](const char *name, const QRect &r, bool centred) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        if (centred)
            l->setAlignment(Qt::AlignCenter);
        return l;
    };
    auto bar = [this](const char *name, const QRect &r) {
        auto *b = new QProgressBar(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        b->setValue(0);
        b->setTextVisible(false);
        return b;
    };
    mLabelSignalTitle = label("labelSignalTitle", QRect(65, 192, 551, 34), false);
    mLabelSignalPercent = label("labelSignalPercent", QRect(621, 192, 72, 34), true);
    mProgressBarSignal = bar("progressBarSignal", QRect(65, 247, 630, 25));
    mLabelSignalInfo = label("labelSignalInfo", QRect(65, 282, 630, 25), false);
    mLabelTotalTitle = label("labelTotalTitle", QRect(65, 342, 551, 34), false);
    mLabelTotalPercent = label("labelTotalPercent", QRect(621, 342, 72, 34), true);
    mProgressBarTotal = bar("progressBarTotal", QRect(65, 397, 630, 25));
    mLabelTotalInfo = label("labelTotalInfo", QRect(64, 432, 630, 25), false);
    mLabelTotalInfo->setWordWrap(true);
    mLabelTotalInfo->setMinimumHeight(25);
    mToolButtonCancel = new QToolButton(this);
    mToolButtonCancel->setObjectName(QStringLiteral("toolButtonCancel"));
    mToolButtonCancel->setGeometry(101, 562, 263, 67);
    mToolButtonHide = new QToolButton(this);
    mToolButtonHide->setObjectName(QStringLiteral("toolButtonHide"));
    mToolButtonHide->setGeometry(393, 562, 263, 67);
}

void DownLoadFileProcessView::retranslateForm()
{
    setWindowTitle(tr("正在拷贝"));
    mLabelTitle->setText(tr("正在拷贝"));
    mLabelTotalTitle->setText(tr("总进度"));
    mToolButtonCancel->setText(tr("取消"));
    mToolButtonHide->setText(tr("后台拷贝"));
}

void DownLoadFileProcessView::initView()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(mToolButtonClose, &QToolButton::clicked, this, &DownLoadFileProcessView::onCloseView);
    connect(mToolButtonCancel, &QToolButton::clicked, this, &DownLoadFileProcessView::onCloseView);

    mCircleWidget = new CircleProgressWidget();
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    mCircleWidget->setGeometry(int(screen.width() * 0.6828125), int(screen.height() * 0.8694444444444445), 80, 80);
    mCircleWidget->hide();
    connect(mToolButtonHide, &QToolButton::clicked, this, &DownLoadFileProcessView::sendToBackground);
    connect(mCircleWidget, &CircleProgressWidget::onclicked, this, [this] {
        show();
        mCircleWidget->hide();
    });
    connect(mProgressBarTotal, &QProgressBar::valueChanged, mCircleWidget, &CircleProgressWidget::setValue);

    // The worker's reports reach the GUI thread queued.
    connect(this, &DownLoadFileProcessView::copyFileFinished, this, &DownLoadFileProcessView::onCopyFinished);
    connect(this, &DownLoadFileProcessView::updateCopyTotalInfo, this, &DownLoadFileProcessView::onCopyTotalInfo);
    connect(this, &DownLoadFileProcessView::updateCopySignalInfo, this, &DownLoadFileProcessView::onCopySignalInfo);
    connect(mCopier, &UDiskCopier::updateCopyTotalInfo, this, &DownLoadFileProcessView::updateCopyTotalInfo,
            Qt::DirectConnection);
    connect(mCopier, &UDiskCopier::updateCopySignalInfo, this, &DownLoadFileProcessView::updateCopySignalInfo,
            Qt::DirectConnection);
}

void DownLoadFileProcessView::sendToBackground()
{
    hide();
    mCircleWidget->show();
    emit fileCopying();
}

void DownLoadFileProcessView::reject()
{
    // Escape while a job runs sends it to the background and tells the page.
    if (isBusy()) {
        sendToBackground();
        return;
    }
    QDialog::reject();
    mCircleWidget->close();
}

void DownLoadFileProcessView::close()
{
    QDialog::close();
    mCircleWidget->close();
}

int DownLoadFileProcessView::totalPercent() const
{
    return mProgressBarTotal->value();
}

int DownLoadFileProcessView::percent(qint64 part, qint64 whole)
{
    if (whole <= 0 || part < 0)
        return -1;
    return int(double(part) / double(whole) * 100.0);
}

QString DownLoadFileProcessView::gib(qint64 bytes)
{
    return QString::number(double(bytes) / double(1LL << 30), 'f', 2);
}

QString DownLoadFileProcessView::localPathFor(const VideoFileItemInfo &info, const QString &dayFolder)
{
    if (!RecordFileInfo::isValidName(info.name) || dayFolder.isEmpty())
        return QString();
    struct Rule
    {
        const char *tag;
        const char *category;
        const char *prefix;
    };
    static const Rule rules[] = {{"teacher", "sf", "SF"},
                                 {"teacher", "teacher", "T"},
                                 {"student1", "student1", "S1"},
                                 {"student2", "student2", "S2"},
                                 {"student3", "student3", "S3"}};
    const QString practice = dayFolder + QLatin1Char('/') + tr("Practice") + QLatin1Char('/');
    for (int i = 0; i < 5; ++i) {
        const Rule &r = rules[i];
        if (!info.name.contains(QLatin1String(r.tag)) || info.category != QLatin1String(r.category))
            continue;
        QString folder;
        switch (i) {
        case 0:
            folder = dayFolder + QLatin1Char('/') + tr("Demos");
            break;
        case 1:
            folder = practice + tr("Teacher");
            break;
        case 2:
            folder = practice + tr("Student group one");
            break;
        case 3:
            folder = practice + tr("Student group two");
            break;
        default:
            folder = practice + tr("Student group three");
            break;
        }
        const QString path =
            folder + QLatin1Char('/') + QLatin1String(r.prefix) + info.name.left(17) + QStringLiteral(".mp4");
        // Never anything outside the day folder.
        if (QDir::cleanPath(path) != path || !path.startsWith(dayFolder + QLatin1Char('/')))
            return QString();
        return path;
    }
    return QString();
}

bool DownLoadFileProcessView::createdFloder(QString &path)
{
    return QDir().mkpath(path);
}

void DownLoadFileProcessView::reset()
{
    mProgressBarSignal->setValue(0);
    mProgressBarTotal->setValue(0);
    mLabelSignalPercent->clear();
    mLabelTotalPercent->clear();
    mLabelSignalInfo->clear();
    mLabelTotalInfo->clear();
    mLabelSignalTitle->clear();
    mWindowBytes = 0;
    mLastBytesReceived = 0;
    mDownloadedBytes = 0;
    mCopiedBytes = 0;
    mFinishedDownloads = 0;
    mDownloadFailed = false;
    mErrorText.clear();
    mFileTimeLeft.clear();
    mTotalTimeLeft.clear();
    mCopier->reset();
    mLabelTitle->setText(tr("正在拷贝"));
    mToolButtonHide->setEnabled(true);
}

void DownLoadFileProcessView::failJob(const QString &text)
{
    if (mDownloadManager)
        mDownloadManager->stopHttpFile();
    mState = Failed;
    mErrorText = text;
    Logger::s_add(QStringLiteral("Copy job failed: ") + text);
    mLabelTitle->setText(tr("Copy failed"));
    mLabelTotalInfo->setText(text);
    mToolButtonHide->setEnabled(false);
    // A failed job leaves nothing of itself in the application folder.
    deleteDirectory(UDiskCopier::dayFolder(mDate));
    if (!isVisible() && mCircleWidget->isVisible()) {
        mCircleWidget->hide();
        show();
    }
    emit updateUdiskInfo(mUDiskName);
    emit allFileFinished();
}

void DownLoadFileProcessView::downloadFilesToUDisk(const QList<VideoFileItemInfo> &files, QString uDiskName,
                                                   qint64 totalSize, QString date, bool copyWholeDay)
{
    if (isBusy()) {
        qWarning("DownLoadFileProcessView: a job is running already");
        return;
    }
    ++mJob;
    mUDiskName = uDiskName;
    mDate = date;
    mCopyWholeDay = copyWholeDay;
    mFiles = files;
    mTotalBytes = totalSize;
    mObjPathList.clear();
    mLocalPathList.clear();
    reset();
    mState = Downloading;
    mClock.start();
    mLastSampleMs = 0;

    const QString dayDir = UDiskCopier::dayFolder(date);
    mDemosDir = dayDir.isEmpty() ? QString() : dayDir + QLatin1Char('/') + tr("Demos");
    mPracticeTeacherDir =
        dayDir.isEmpty() ? QString() : dayDir + QLatin1Char('/') + tr("Practice") + QLatin1Char('/') + tr("Teacher");
    if (dayDir.isEmpty()) {
        failJob(tr("The recording day is not valid"));
        return;
    }
    // Everything is checked before anything is written.
    qint64 sum = 0;
    for (const VideoFileItemInfo &info : files) {
        const qint64 size = RecordSelection::sizeOf(info);
        const QString local = localPathFor(info, dayDir);
        if (size < 0 || local.isEmpty() || VideoApi::recordFileUrl(info.root, info.dir, info.name).isEmpty()) {
            Logger::s_add(QStringLiteral("Copy job: refused the device file \"%1\"").arg(info.name.left(64)));
            failJob(tr("The device listed a file that cannot be copied"));
            return;
        }
        sum += size;
        mObjPathList.append(VideoApi::recordFileUrl(info.root, info.dir, info.name));
        mLocalPathList.append(local);
    }
    mTotalBytes = sum;
    if (mObjPathList.isEmpty()) {
        failJob(tr("There is nothing to copy"));
        return;
    }
    if (!VolumeWatcher::isPresent(mUDiskName)) {
        failJob(tr("No USB device found, please check if the USB is inserted"));
        return;
    }
    if (VolumeWatcher::volume(mUDiskName).freeBytes <= sum) {
        failJob(tr("U disk is out of memory, please try again after cleaning"));
        return;
    }
    // Leftovers of an earlier job are not copied again.
    deleteDirectory(dayDir);
    if (!QDir().mkpath(dayDir) || QStorageInfo(dayDir).bytesAvailable() <= sum) {
        failJob(tr("There is not enough space on this computer"));
        return;
    }
    for (int i = 0; i < mLocalPathList.size(); ++i) {
        QString folder = QFileInfo(mLocalPathList.at(i)).path();
        if (!createdFloder(folder)) {
            failJob(tr("There is not enough space on this computer"));
            return;
        }
        Logger::s_add(QStringLiteral("_____objPath_____: %1").arg(mObjPathList.at(i)));
        Logger::s_add(QStringLiteral("_____localPath_____: %1").arg(mLocalPathList.at(i)));
    }

    if (!mDownloadManager) {
        mDownloadManager = new HttpDownloadManager();
        connect(mDownloadManager, &HttpDownloadManager::signalDownloadProcess, this,
                &DownLoadFileProcessView::onDownloadProcess);
        connect(mDownloadManager, &HttpDownloadManager::signalReplyFinished, this,
                &DownLoadFileProcessView::onReplyFinished);
        connect(mDownloadManager, &HttpDownloadManager::signalDownloadFileName, this,
                &DownLoadFileProcessView::onSetCurDownloadFileName);
        connect(mDownloadManager, &HttpDownloadManager::signalDownloadError, this, [this] { mDownloadFailed = true; });
    }
    mDownloadManager->setStallTimeout(mStallTimeoutMs);
    mDownloadManager->startHttpFile(mObjPathList, mLocalPathList);
}

void DownLoadFileProcessView::onSetCurDownloadFileName(QString name)
{
    mLabelSignalTitle->setText(name);
}

void DownLoadFileProcessView::onDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (mState != Downloading)
        return;
    const int filePercent = percent(bytesReceived, bytesTotal);
    if (filePercent >= 0) {
        mProgressBarSignal->setValue(filePercent);
        mLabelSignalPercent->setText(QStringLiteral("%1%").arg(mProgressBarSignal->value()));
    }
    const int jobPercent = percent(mDownloadedBytes + bytesReceived, mTotalBytes);
    if (jobPercent >= 0) {
        mProgressBarTotal->setValue(int(jobPercent * 0.8));
        mLabelTotalPercent->setText(QStringLiteral("%1%").arg(mProgressBarTotal->value()));
    }
    if (bytesReceived < mLastBytesReceived)
        mLastBytesReceived = 0; // a new file
    mWindowBytes += bytesReceived - mLastBytesReceived;
    mLastBytesReceived = bytesReceived;

    const qint64 elapsed = mClock.elapsed();
    if (elapsed - mLastSampleMs > 1000) {
        const qint64 speed = mWindowBytes * 1000 / (elapsed - mLastSampleMs);
        // A window without data gives no speed: the texts keep their last values.
        if (speed > 0) {
            mFileTimeLeft = transformTime(bytesTotal > 0 ? (bytesTotal - bytesReceived) / speed : 0);
            mTotalTimeLeft = transformTime((mTotalBytes - bytesReceived - mDownloadedBytes) / speed);
        }
        mWindowBytes = 0;
        mLastSampleMs = elapsed;
    }
    const qint64 fileLeft = bytesTotal > 0 ? bytesTotal - bytesReceived : 0;
    mLabelSignalInfo->setText(tr("Copying to") + QStringLiteral(" %1 ").arg(mUDiskName) + tr("For the rest of") +
                              QStringLiteral(" %1 ").arg(mFileTimeLeft) + tr("The remaining items") +
                              QStringLiteral(" %1G ").arg(gib(fileLeft)));
    mLabelTotalInfo->setText(
        tr("Copying to") + QStringLiteral(" %1 ").arg(mUDiskName) + tr("For the rest of") +
        QStringLiteral(" %1 ").arg(mTotalTimeLeft) + tr("The remaining items") +
        QStringLiteral(" %1G (%2G) ").arg(gib(mTotalBytes - bytesReceived - mDownloadedBytes), gib(mTotalBytes)) +
        QStringLiteral(" ( %1 / %2 )").arg(mCopier->copiedCount()).arg(mFiles.size()));
}

void DownLoadFileProcessView::onReplyFinished(int statusCode, qlonglong fileSize)
{
    Q_UNUSED(fileSize)
    if (mState != Downloading)
        return;
    const int index = mFinishedDownloads;
    if (mDownloadFailed || statusCode < 200 || statusCode >= 300 || index >= mLocalPathList.size()) {
        failJob(tr("Download failed, please check the device"));
        return;
    }
    // The listed size is what arrived, or the file is not the one the listing named.
    const qint64 size = QFileInfo(mLocalPathList.at(index)).size();
    if (size != RecordSelection::sizeOf(mFiles.at(index))) {
        failJob(tr("Download failed, please check the device"));
        return;
    }
    mDownloadedBytes += size;
    mLastBytesReceived = 0;
    ++mFinishedDownloads;
    if (mFinishedDownloads == mLocalPathList.size())
        startCopyPhase();
}

void DownLoadFileProcessView::startCopyPhase()
{
    mState = Copying;
    mProgressBarTotal->setValue(80);
    mLabelTotalPercent->setText(QStringLiteral("80%"));
    mCopier->setStickRoot(mUDiskName);
    mWorker = QThread::create([this] {
        onCopyLocalFileToUDisk();
        emit copyFileFinished();
    });
    mWorker->setParent(this);
    connect(mWorker, &QThread::finished, mWorker, &QObject::deleteLater);
    mWorker->start();
}

void DownLoadFileProcessView::onCopyLocalFileToUDisk()
{
    const QString dayDir = UDiskCopier::dayFolder(mDate);
    if (mCopyWholeDay) {
        copyDirectoryFiles(dayDir, mUDiskName, true);
    } else {
        for (const QString &path : qAsConst(mLocalPathList)) {
            if (mCopier->isCancelled() || !mCopier->failure().isEmpty())
                break;
            const QString target = mUDiskName + QLatin1Char('/') + path.split(QLatin1Char('/')).last();
            if (copyFile(path, target) && !mCopier->isCancelled()) {
                mCopier->countCopied();
                emit updateCopyTotalInfo(QFileInfo(path).size());
            }
        }
    }
    deleteDirectory(dayDir);
}

bool DownLoadFileProcessView::copyDirectoryFiles(QString fromDir, QString toDir, bool coverFileIfExist)
{
    return mCopier->copyDirectoryFiles(fromDir, toDir, coverFileIfExist);
}

bool DownLoadFileProcessView::copyFile(QString fromPath, QString outPath)
{
    return mCopier->copyFile(fromPath, outPath);
}

bool DownLoadFileProcessView::deleteDirectory(QString path)
{
    return UDiskCopier::deleteDirectory(path);
}

void DownLoadFileProcessView::onCopyTotalInfo(qlonglong curFileSize)
{
    mCopiedBytes += curFileSize;
    const int count = mCopier->copiedCount();
    mLabelTotalInfo->setText(tr("Copying to") + QStringLiteral(" %1 ").arg(mUDiskName) + tr("The remaining items") +
                             QStringLiteral(" %1G (%2G) ").arg(gib(mCopiedBytes), gib(mTotalBytes)) +
                             QStringLiteral(" ( %1 / %2 )").arg(count).arg(mFiles.size()));
    if (!mFiles.isEmpty()) {
        mProgressBarTotal->setValue(qMin(100, int(count * (20.0 / mFiles.size()) + 80.0)));
        mLabelTotalPercent->setText(QStringLiteral("%1%").arg(mProgressBarTotal->value()));
    }
}

void DownLoadFileProcessView::onCopySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName)
{
    mLabelSignalTitle->setText(fileName);
    mLabelSignalInfo->setText(tr("Copying to") + QStringLiteral(" %1 ").arg(mUDiskName) + tr("The remaining items") +
                              QStringLiteral(" %1G (%2G)").arg(gib(totalByte - curByte), gib(totalByte)));
    const int p = percent(curByte, totalByte);
    if (p >= 0) {
        mProgressBarSignal->setValue(p);
        mLabelSignalPercent->setText(QStringLiteral("%1%").arg(mProgressBarSignal->value()));
    }
}

void DownLoadFileProcessView::onCopyFinished()
{
    // The routine has returned: the thread only has to end.
    if (mWorker)
        mWorker->wait();
    mWorker = nullptr;
    if (mState == Cancelled) {
        emit updateUdiskInfo(mUDiskName);
        emit allFileFinished();
        return;
    }
    const QString failure = mCopier->failure();
    if (!failure.isEmpty()) {
        Logger::s_add(QStringLiteral("Copy to the stick failed: ") + failure);
        failJob(failure == QLatin1String("stick removed") ? tr("The USB stick was removed")
                                                          : tr("Copying to the USB stick failed"));
        return;
    }
    mState = Finished;
    mProgressBarTotal->setValue(100);
    mLabelTotalPercent->setText(QStringLiteral("100%"));
    emit updateUdiskInfo(mUDiskName);
    emit allFileFinished();
    close();
}

void DownLoadFileProcessView::onCloseView()
{
    if (!isBusy()) {
        close();
        return;
    }
    const int answer = MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Information"), tr("Exit copy"), Qt::AlignCenter,
        tr("Exit will not be able to continue transferring files. Are you sure you want to exit?"),
        Qt::AlignHCenter | Qt::AlignTop, tr("Determine"), tr("Cancel"), MessageBoxCustom::PrimaryCancel);
    if (answer != MessageBoxCustom::ResultOk || !isBusy())
        return;
    const bool downloading = mState == Downloading;
    if (mDownloadManager)
        mDownloadManager->stopHttpFile();
    mCopier->cancel();
    mState = Cancelled;
    close();
    // Downloads stopped here leave nothing behind; a running copy removes the day folder itself.
    if (downloading)
        deleteDirectory(UDiskCopier::dayFolder(mDate));
    emit cancelCopyFile();
}

QString DownLoadFileProcessView::transformTime(qlonglong seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    const qlonglong d = seconds / 86400, h = seconds % 86400 / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    QStringList parts;
    if (d > 0)
        parts << QStringLiteral("%1d").arg(d);
    if (h > 0)
        parts << QStringLiteral("%1h").arg(h);
    if (m > 0)
        parts << QStringLiteral("%1m").arg(m);
    if (s > 0)
        parts << QStringLiteral("%1s").arg(s);
    return parts.join(QLatin1Char(' '));
}

QString DownLoadFileProcessView::transformUnit(qlonglong bytes, bool isSpeed)
{
    qlonglong number = 0;
    QString unit;
    if (bytes <= 0) {
        unit = QStringLiteral(" B");
    } else if (bytes < 1024) {
        number = bytes;
        unit = QStringLiteral(" B");
    } else if (bytes < (1LL << 20)) {
        number = bytes / 1024;
        unit = QStringLiteral(" KB");
    } else if (bytes < (1LL << 30)) {
        number = bytes >> 20;
        unit = QStringLiteral(" MB");
    } else {
        number = bytes >> 30;
        unit = QStringLiteral(" GB");
    }
    if (isSpeed)
        unit += QStringLiteral("/S");
    return QStringLiteral("%1%2").arg(number).arg(unit);
}

QString DownLoadFileProcessView::transformUnit(qlonglong bytes)
{
    return transformUnit(bytes, false);
}

void DownLoadFileProcessView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void DownLoadFileProcessView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        mDragging = true;
        mPressPos = event->pos();
    }
    QDialog::mousePressEvent(event);
}

void DownLoadFileProcessView::mouseMoveEvent(QMouseEvent *event)
{
    if (mDragging)
        move(pos() + event->pos() - mPressPos);
    QDialog::mouseMoveEvent(event);
}

void DownLoadFileProcessView::mouseReleaseEvent(QMouseEvent *event)
{
    mDragging = false;
    QDialog::mouseReleaseEvent(event);
}
