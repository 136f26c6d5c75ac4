#include "DownLoadFileProcessView.h"

#include "CircleProgressWidget.h"
#include "Logger.h"
#include "MessageBoxCustom.h"
#include "ScreenGeometry.h"
#include "WindowLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOption>
#include <QToolButton>

DownLoadFileProcessView::DownLoadFileProcessView(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    retranslateForm();
    mJob = new CopyJob(this);
    hide();
    initView();
}

DownLoadFileProcessView::~DownLoadFileProcessView()
{
    // The job's thread reports to this dialog: it ends first.
    delete mJob;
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
    WindowLook::setTranslucent(this);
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

    // The copy thread's reports pass through this dialog's signals and reach its labels queued.
    connect(mJob, &CopyJob::copyTotalInfo, this, &DownLoadFileProcessView::updateCopyTotalInfo, Qt::DirectConnection);
    connect(mJob, &CopyJob::copySignalInfo, this, &DownLoadFileProcessView::updateCopySignalInfo, Qt::DirectConnection);
    connect(mJob, &CopyJob::copyFinished, this, &DownLoadFileProcessView::copyFileFinished, Qt::DirectConnection);
    connect(this, &DownLoadFileProcessView::updateCopySignalInfo, this, &DownLoadFileProcessView::onCopySignalInfo);
    connect(mJob, &CopyJob::fileCopied, this, &DownLoadFileProcessView::onCopyTotalInfo);
    connect(mJob, &CopyJob::downloadFileName, this, &DownLoadFileProcessView::onSetCurDownloadFileName);
    connect(mJob, &CopyJob::downloadProgress, this, &DownLoadFileProcessView::onDownloadProcess);
    connect(mJob, &CopyJob::copyStarted, this, [this] {
        mCopyPhase = true;
        showTotalPercent();
    });
    connect(mJob, &CopyJob::ended, this, &DownLoadFileProcessView::onJobEnded);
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
    mFileTimeLeft.clear();
    mTotalTimeLeft.clear();
    mCopyPhase = false;
    mLabelTitle->setText(tr("正在拷贝"));
    mToolButtonHide->setEnabled(true);
}

void DownLoadFileProcessView::downloadFilesToUDisk(const QList<VideoFileItemInfo> &files, QString uDiskName,
                                                   qint64 totalSize, QString date, bool copyWholeDay)
{
    Q_UNUSED(totalSize)
    if (isBusy()) {
        qWarning("DownLoadFileProcessView: a job is running already");
        return;
    }
    reset();
    // Each job's dialog opens in the middle of the screen, wherever the last one was dragged.
    WindowLook::centreOnScreen(this);
    mClock.start();
    mLastSampleMs = 0;
    mJob->start(files, uDiskName, date, copyWholeDay);
}

QString DownLoadFileProcessView::errorText() const
{
    switch (mJob->failure()) {
    case CopyJob::InvalidDay:
        return tr("The recording day is not valid");
    case CopyJob::RefusedFile:
        return tr("The device listed a file that cannot be copied");
    case CopyJob::NothingToCopy:
        return tr("There is nothing to copy");
    case CopyJob::NoStick:
        return tr("No USB device found, please check if the USB is inserted");
    case CopyJob::StickFull:
        return tr("U disk is out of memory, please try again after cleaning");
    case CopyJob::LocalFull:
        return tr("There is not enough space on this computer");
    case CopyJob::DownloadFailed:
        return tr("Download failed, please check the device");
    case CopyJob::StickRemoved:
        return tr("The USB stick was removed");
    case CopyJob::CopyFailed:
        return tr("Copying to the USB stick failed");
    case CopyJob::LinkOnStick:
        return tr("A folder on the USB stick is a link: the copy stopped. Please remove the link and try again");
    case CopyJob::NoFailure:
        break;
    }
    return QString();
}

void DownLoadFileProcessView::showTotalPercent()
{
    mProgressBarTotal->setValue(mJob->totalPercent());
    mLabelTotalPercent->setText(QStringLiteral("%1%").arg(mProgressBarTotal->value()));
}

void DownLoadFileProcessView::onSetCurDownloadFileName(QString name)
{
    mLabelSignalTitle->setText(name);
}

void DownLoadFileProcessView::onDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (mJob->state() != CopyJob::Downloading)
        return;
    const int filePercent = percent(bytesReceived, bytesTotal);
    if (filePercent >= 0) {
        mProgressBarSignal->setValue(filePercent);
        mLabelSignalPercent->setText(QStringLiteral("%1%").arg(mProgressBarSignal->value()));
    }
    showTotalPercent();
    const qint64 totalBytes = mJob->totalBytes();
    const qint64 jobLeft = totalBytes - bytesReceived - mJob->downloadedBytes();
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
            mTotalTimeLeft = transformTime(jobLeft / speed);
        }
        mWindowBytes = 0;
        mLastSampleMs = elapsed;
    }
    const qint64 fileLeft = bytesTotal > 0 ? bytesTotal - bytesReceived : 0;
    // The time left, once the speed is known: before, no "For the rest of" without a time.
    const auto timeLeft = [](const QString &time) {
        return time.isEmpty() ? QStringLiteral(" ")
                              : QStringLiteral(" ") + tr("For the rest of") + QStringLiteral(" %1 ").arg(time);
    };
    mLabelSignalInfo->setText(tr("Copying to") + QStringLiteral(" %1").arg(mJob->uDiskName()) +
                              timeLeft(mFileTimeLeft) + tr("The remaining items") +
                              QStringLiteral(" %1G ").arg(gib(fileLeft)));
    mLabelTotalInfo->setText(tr("Copying to") + QStringLiteral(" %1").arg(mJob->uDiskName()) +
                             timeLeft(mTotalTimeLeft) + tr("The remaining items") +
                             QStringLiteral(" %1G (%2G) ").arg(gib(jobLeft), gib(totalBytes)) +
                             QStringLiteral(" ( %1 / %2 )").arg(mJob->copiedCount()).arg(mJob->fileCount()));
}

void DownLoadFileProcessView::onCopyTotalInfo(int count, qlonglong copiedBytes)
{
    mLabelTotalInfo->setText(tr("Copying to") + QStringLiteral(" %1 ").arg(mJob->uDiskName()) +
                             tr("The remaining items") +
                             QStringLiteral(" %1G (%2G) ").arg(gib(copiedBytes), gib(mJob->totalBytes())) +
                             QStringLiteral(" ( %1 / %2 )").arg(count).arg(mJob->fileCount()));
    showTotalPercent();
}

void DownLoadFileProcessView::onCopySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName)
{
    mLabelSignalTitle->setText(fileName);
    mLabelSignalInfo->setText(tr("Copying to") + QStringLiteral(" %1 ").arg(mJob->uDiskName()) +
                              tr("The remaining items") +
                              QStringLiteral(" %1G (%2G)").arg(gib(totalByte - curByte), gib(totalByte)));
    const int p = percent(curByte, totalByte);
    if (p >= 0) {
        mProgressBarSignal->setValue(p);
        mLabelSignalPercent->setText(QStringLiteral("%1%").arg(mProgressBarSignal->value()));
    }
}

void DownLoadFileProcessView::onJobEnded()
{
    switch (mJob->state()) {
    case CopyJob::Finished:
        showTotalPercent();
        emit updateUdiskInfo(mJob->uDiskName());
        emit allFileFinished();
        close();
        break;
    case CopyJob::Failed:
        showFailure();
        break;
    case CopyJob::Cancelled:
        // A copy given up still ends as a job: the stick's space changed.
        if (mCopyPhase) {
            emit updateUdiskInfo(mJob->uDiskName());
            emit allFileFinished();
        }
        break;
    default:
        break;
    }
}

void DownLoadFileProcessView::showFailure()
{
    const QString text = errorText();
    Logger::s_add(QStringLiteral("Copy job failed: ") + text);
    mLabelTitle->setText(tr("Copy failed"));
    mLabelTotalInfo->setText(text);
    mToolButtonHide->setEnabled(false);
    if (!isVisible() && mCircleWidget->isVisible()) {
        mCircleWidget->hide();
        show();
    }
    emit updateUdiskInfo(mJob->uDiskName());
    emit allFileFinished();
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
    const CopyJob::State state = mJob->state();
    if (answer != MessageBoxCustom::ResultOk || (state != CopyJob::Downloading && state != CopyJob::Copying))
        return;
    mJob->cancel();
    close();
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
