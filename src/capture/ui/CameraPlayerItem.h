#pragma once

#include "OpenCameraThread.h"

#include <QGraphicsItem>
#include <QImage>
#include <QObject>
#include <QPointer>

// The camera picture: the newest frame of the capture thread, drawn at its own size.
class CameraPlayerItem
    : public QObject
    , public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    explicit CameraPlayerItem(QGraphicsItem *parent = nullptr);
    ~CameraPlayerItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void startCamera();
    void stopCamera();

    const QImage &image() const { return mImage; }
    float fitScale() const { return mFitScale; }
    OpenCameraThread *thread() const { return mThread; }
    // Forgets the fit scale of this run (tests start again as a new program would).
    static void resetFitScaleForTest();

signals:
    void openCameraError();
    void firstTimeUpdateFrame();

public slots:
    void onError(bool ok);
    void onUpdateFrame(QImage image);

private:
    QImage mImage;
    QPointer<OpenCameraThread> mThread;
    bool mIsFirstFrame = true;
    float mFitScale = 1.0f;
};
