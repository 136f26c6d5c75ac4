#pragma once

#include <QMetaType>
#include <QString>
#include <QThread>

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

    void stop();
    bool isStopped() const { return m_stop; }

protected:
    void run() override;

private:
    volatile bool m_stop = false;
};
