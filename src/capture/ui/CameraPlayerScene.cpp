#include "CameraPlayerScene.h"

#include "CameraPlayerItem.h"
#include "ScreenGeometry.h"

#include <QGraphicsTextItem>
#include <QLineF>
#include <QTouchEvent>

CameraPlayerScene::CameraPlayerScene(QObject *parent)
    : QGraphicsScene(parent)
{
    setSceneRect(ScreenGeometry::primaryScreenGeometry());
    setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));

    mItem = new CameraPlayerItem(nullptr);
    mItem->hide();
    addItem(mItem);
    connect(mItem, &CameraPlayerItem::firstTimeUpdateFrame, this, &CameraPlayerScene::onFirstTimeUpdateFrame);
    connect(mItem, &CameraPlayerItem::openCameraError, this, &CameraPlayerScene::onOpenCameraError);

    mTextItem = new QGraphicsTextItem();
    addItem(mTextItem);
    setStatusText(openingText());
}

QString CameraPlayerScene::openingText()
{
    return tr("<font size=\"20\" color=\"white\">Opening the camera...</font>");
}

QString CameraPlayerScene::failedText()
{
    return tr("<font size=\"20\" color=\"white\">Open camera failed...</font>");
}

void CameraPlayerScene::setStatusText(const QString &html)
{
    mTextItem->setHtml(html);
    const QRectF r = mTextItem->boundingRect();
    mTextItem->setPos(width() / 2 - r.width() / 2, height() / 2 - r.height() / 2);
}

void CameraPlayerScene::placeItem()
{
    mItem->resetTransform();
    mItem->setPos(width() / 2 - mItem->boundingRect().width() / 2, 0);
}

void CameraPlayerScene::play()
{
    setStatusText(openingText());
    mTextItem->show();
    mItem->startCamera();
}

void CameraPlayerScene::stop()
{
    mItem->stopCamera();
    mItem->hide();
}

void CameraPlayerScene::rotate()
{
    mItem->setTransformOriginPoint(mItem->boundingRect().center());
    mItem->setRotation(mItem->rotation() + 90);
}

void CameraPlayerScene::reset(bool b)
{
    placeItem();
    mItem->setTransformOriginPoint(mItem->boundingRect().center());
    mItem->setScale(b ? 1.0 : double(mItem->fitScale()));
    emit resetPos();
}

void CameraPlayerScene::onFirstTimeUpdateFrame()
{
    mTextItem->hide();
    mItem->show();
    placeItem();
}

void CameraPlayerScene::onOpenCameraError()
{
    setStatusText(failedText());
}

bool CameraPlayerScene::event(QEvent *event)
{
    if (event->type() == QEvent::TouchUpdate) {
        const QList<QTouchEvent::TouchPoint> points = static_cast<QTouchEvent *>(event)->touchPoints();
        if (points.size() >= 2) {
            const QTouchEvent::TouchPoint &p = points.first();
            const QTouchEvent::TouchPoint &q = points.last();
            const QPointF oldMid = (p.lastScenePos() + q.lastScenePos()) / 2;
            const QPointF newMid = (p.scenePos() + q.scenePos()) / 2;
            const QPointF origin = mItem->mapFromScene(newMid);
            mItem->moveBy(newMid.x() - oldMid.x(), newMid.y() - oldMid.y());
            const double before = QLineF(p.lastScenePos(), q.lastScenePos()).length();
            const double now = QLineF(p.scenePos(), q.scenePos()).length();
            // Fingers that started on one spot give no ratio: that step only pans.
            if (before >= 1.0 && now >= 1.0) {
                double factor = now / before;
                const double scale = mItem->scale();
                if (scale * factor > kMaxScale)
                    factor = kMaxScale / scale;
                else if (scale * factor < kMinScale)
                    factor = kMinScale / scale;
                mItem->setTransformOriginPoint(origin);
                mItem->setScale(scale * factor);
                mItem->setTransformOriginPoint(mItem->boundingRect().center());
            }
            emit touchChange();
        }
    }
    const bool result = QGraphicsScene::event(event);
    // The picture accepts no touch of its own: the scene takes the sequence so that its
    // updates keep coming.
    if (event->type() == QEvent::TouchBegin) {
        event->accept();
        return true;
    }
    return result;
}
