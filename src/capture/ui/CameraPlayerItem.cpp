#include "CameraPlayerItem.h"

#include "OpenCameraThread.h"
#include "ScreenGeometry.h"

#include <QPainter>

namespace {
// The fit is computed from the first picture of the program's run.
bool sFitScaleComputed = false;
float sFitScale = 1.0f;
} // namespace

CameraPlayerItem::CameraPlayerItem(QGraphicsItem *parent)
    : QObject(nullptr)
    , QGraphicsItem(parent)
{
    mFitScale = sFitScale;
}

CameraPlayerItem::~CameraPlayerItem()
{
    stopCamera();
}

void CameraPlayerItem::resetFitScaleForTest()
{
    sFitScaleComputed = false;
    sFitScale = 1.0f;
}

QRectF CameraPlayerItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(mImage.size()));
}

void CameraPlayerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (mImage.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), mImage, QRectF(mImage.rect()));
}

void CameraPlayerItem::startCamera()
{
    mIsFirstFrame = true;
    // A capture still running from an earlier start ends: it would hold the camera open.
    if (mThread)
        mThread->stop(true);
    mThread = nullptr;
    resetTransform();
    auto *thread = new OpenCameraThread(nullptr);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &OpenCameraThread::sig_returnStatus, this, &CameraPlayerItem::onError);
    QPointer<OpenCameraThread> guard(thread);
    connect(thread, &OpenCameraThread::sig_frameReady, this, [this, guard] {
        // Pictures of a stopped capture still on their way belong to no start.
        if (!guard || guard != mThread)
            return;
        const QImage image = guard->takeLatestFrame();
        if (!image.isNull())
            onUpdateFrame(image);
    });
    mThread = thread;
    thread->start(QThread::InheritPriority);
}

void CameraPlayerItem::stopCamera()
{
    if (mThread)
        mThread->stop(true);
    mThread = nullptr;
    prepareGeometryChange();
    mImage = QImage();
}

void CameraPlayerItem::onError(bool ok)
{
    // A stopped capture's answer belongs to no start.
    if (!ok && sender() == mThread.data() && mThread)
        emit openCameraError();
}

void CameraPlayerItem::onUpdateFrame(QImage image)
{
    if (image.size() != mImage.size())
        prepareGeometryChange();
    mImage = image;
    if (!sFitScaleComputed && image.width() > 0) {
        sFitScaleComputed = true;
        sFitScale = float(ScreenGeometry::primaryScreenGeometry().width()) / float(image.width());
        mFitScale = sFitScale;
        setScale(mFitScale);
        setTransformOriginPoint(boundingRect().center());
    }
    update();
    if (mIsFirstFrame) {
        mIsFirstFrame = false;
        emit firstTimeUpdateFrame();
    }
}
