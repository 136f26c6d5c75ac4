#pragma once

#include "CaptureDeviceList.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QThread>

#include <atomic>

// Reads the document camera and hands its pictures, scaled to the screen's height, to the GUI
// thread. Made for one start of the camera view; deletes itself through finished() ->
// deleteLater(). Only the newest picture waits for the GUI: a new one replaces one not yet taken.
class OpenCameraThread : public QThread
{
    Q_OBJECT
public:
    explicit OpenCameraThread(QObject *parent = nullptr);
    ~OpenCameraThread() override;

    // Ends the capture soon (also while waiting for a picture or for the camera).
    void stop(bool stop);

    // The camera to open: the last one whose description contains neither "screen" nor
    // "virtual"; an empty description when there is none.
    static QString cameraDescription();
    static CaptureDevice chooseCamera(const QList<CaptureDevice> &devices);
    // The camera's size times screen height / camera height; invalid for an unknown size.
    static QSize outputSize(const QSize &camera, int screenHeight);

    // The newest picture not yet taken (null when none); the next one is announced again.
    QImage takeLatestFrame();

signals:
    // A new picture waits in takeLatestFrame(); not repeated until that one is taken.
    void sig_frameReady();
    // False when the camera cannot be opened or gives no picture; true once set up.
    void sig_returnStatus(bool status);

protected:
    void run() override;

private:
    static int interruptCallback(void *opaque);
    void capture(const CaptureDevice &camera);
    void deliver(const QImage &image);

    std::atomic<bool> m_stop{false};
    QMutex m_frameLock;
    QImage m_latest;
    bool m_announced = false;
};
