#pragma once

#include "QueueThread.h"
#include "UploadRecordInfo.h"

#include <QList>
#include <QString>

// The recording upload queue "upload.bat" in the application folder (a RecordQueueFile under
// uploadQueueMutex): append and remove hold the mutex across their load and save. A damaged
// record is set aside alone ("upload.bat.bad-<time>") while the records before and after it stay
// queued; a queue that is there but cannot be read is never written over.
// The records (none when the file is missing or not readable); readable is set false when the
// file is there but could not be read.
QList<UploadRecordInfo> loadUploadRecords(bool *readable = nullptr);
// False when the file could not be written (it is left as it was).
bool saveUploadRecords(const QList<UploadRecordInfo> &records);
// False when the record could not be queued (the queue could not be read or written).
bool appendUploadRecord(const UploadRecordInfo &info);
// False when the record is still queued (the queue could not be read or written); a record
// that is not queued counts as removed.
bool removeUploadRecord(const UploadRecordInfo &info);
int indexOfUploadRecord(const QList<UploadRecordInfo> &records, const UploadRecordInfo &info);

// Uploads the queued recordings one after another through the storage client and ends when
// the queue is empty. A record acts only on its own take: one naming anything but a ".mp4"
// video in a day's "RecordVideo" folder of the application folder's "BraskoSaves" and, as its
// thumbnail, the picture named after that video beside it, or a file an upload may not read
// (UploadSource: a link, a file with a second hard link), is dropped. A record that failed
// five times in a row is passed over for the next, and once one behind it goes up it is set
// aside into "upload.bat.aside" (the queue's format); a thumbnail that went up is not sent
// again. The first one made without a parent is the process's upload thread.
class UploadRecordThread : public QueueThread
{
    Q_OBJECT
public:
    explicit UploadRecordThread(QObject *parent = nullptr);
    ~UploadRecordThread() override;

    // The process's upload thread (null before it is made).
    static UploadRecordThread *processThread();

    // Starts the thread, or makes a running one look at the queue again before it ends, so a
    // record appended while it finishes is still uploaded.
    void startUpload() { startRun(); }

    // The queue file: "<appDir>/upload.bat".
    static QString queueFilePath();

signals:
    // Both files of the record were uploaded (the video alone when it has no thumbnail: the
    // image fields are then empty) and the record left the queue; b is always true. Once per
    // record: a record uploaded whose removal from the queue fails is only taken out later.
    void uploadFileSuccessed(UploadRecordInfo info, bool b);

protected:
    Pass runPass() override;
    void runStarting() override { m_attempts.clear(); }

private:
    // What a run knows of the records it tried.
    struct Attempt
    {
        UploadRecordInfo info;
        int failures = 0;     // failed attempts in a row
        bool imageUp = false; // the thumbnail went up: it is not sent again
        bool sent = false;    // both went up, but the record could not yet leave the queue (a full disk)
        QString image;        // the thumbnail to remove once it left (empty: none)
    };
    Attempt &attemptOf(const UploadRecordInfo &info);
    void forget(const UploadRecordInfo &info);
    // Takes an uploaded record out of the queue, then removes its thumbnail (image; empty when
    // none went up) and tells it; false when the queue could not be rewritten.
    bool finishUpload(const UploadRecordInfo &info, const QString &image);

    QList<Attempt> m_attempts;
};
