#pragma once

#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>

// One finished recording waiting for upload.
struct UploadRecordInfo
{
    QString videoPath;
    QString thumbnailPath;
};
Q_DECLARE_METATYPE(UploadRecordInfo)

// Uploads the recordings of the persistent upload queue, one after another,
// and ends when the queue is empty. Made once at start-up.
class UploadRecordThread : public QThread
{
    Q_OBJECT
public:
    explicit UploadRecordThread(QObject *parent = nullptr);

    // Asks the running upload to end after its current step.
    void stop();
    bool isStopped() const { return m_stop.load(); }

protected:
    void run() override;

private:
    std::atomic<bool> m_stop{false};
};
