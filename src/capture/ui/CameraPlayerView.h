#pragma once

#include <QGraphicsView>

class CameraPlayerBtn;
class CameraPlayerScene;

// The full-screen document camera: the camera scene and its button bar.
class CameraPlayerView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit CameraPlayerView(QWidget *parent = nullptr);

    CameraPlayerBtn *mButtons = nullptr;
    CameraPlayerScene *cameraScene() const { return mScene; }

signals:
    void close();

public slots:
    void play();
    void stop();

private:
    CameraPlayerScene *mScene = nullptr;
};
