#pragma once

#include <QGraphicsScene>

class CameraPlayerItem;
class QGraphicsTextItem;

// The camera's scene: the picture on black, a status text in the middle, two-finger pan and zoom.
class CameraPlayerScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit CameraPlayerScene(QObject *parent = nullptr);

    CameraPlayerItem *mItem = nullptr;
    QGraphicsTextItem *mTextItem = nullptr;

    // The scale limits of a pinch.
    static constexpr double kMaxScale = 10.0;
    static constexpr double kMinScale = 0.1;

    static QString openingText();
    static QString failedText();

signals:
    void touchChange();
    void resetPos();

public slots:
    void play();
    void stop();
    void rotate();
    void reset(bool b);
    void onFirstTimeUpdateFrame();
    void onOpenCameraError();

protected:
    bool event(QEvent *event) override;

private:
    void setStatusText(const QString &html);
    void placeItem();
};
