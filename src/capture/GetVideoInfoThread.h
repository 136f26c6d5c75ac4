#pragma once

#include "UploadRecordInfo.h"

#include <QThread>

// Probes one finished recording: its size, its duration and a JPEG thumbnail of the key frame
// at or before the middle, saved beside the video. Made for one file, deleted when finished.
class GetVideoInfoThread : public QThread
{
    Q_OBJECT
public:
    explicit GetVideoInfoThread(QObject *parent = nullptr);
    // A probe still running when its owner goes is waited for.
    ~GetVideoInfoThread() override;

    void setRecordInfo(const UploadRecordInfo &info) { m_info = info; }

    // The thumbnail beside a video: its path with the last three characters made "jpg".
    static QString thumbnailPath(const QString &videoPath);

signals:
    // Emitted once, from the probe's thread, for a file with a video stream; imagePath is empty
    // when no key frame could be saved.
    void sig_getVideoInfoOK(UploadRecordInfo info);

protected:
    void run() override;

private:
    UploadRecordInfo m_info;
};
