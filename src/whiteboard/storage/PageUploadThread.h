#pragma once

#include "PageUploadRecord.h"
#include "QueueThread.h"

#include <QHash>
#include <QSet>
#include <QStringList>

class QMutex;

// Uploads what waits in the page upload queue (PageUploadQueue), in order, each record when an
// UploadSlot is free (a page under cloudTransferMutex, as every page upload), and posts its
// index entry once it went up and left the queue. A record that names other files than its
// page's or mark's, or whose picture is gone, is dropped with a log line. A record that failed
// three times in a row is passed over for the next (it stays queued, and is tried again on the
// next pass). The first one made without a parent is the process's.
class PageUploadThread : public QueueThread
{
    Q_OBJECT
public:
    explicit PageUploadThread(QObject *parent = nullptr);
    ~PageUploadThread() override;

    static PageUploadThread *processThread();
    // Makes the process's thread (when there is one) look at the queue.
    static void kick();

    // The bucket every page, picture copy, state file and screen mark goes up to.
    static QString bucketName() { return QStringLiteral("braskosave"); }

    // How far the files of a record went up.
    enum class Sent {
        All,
        NotStarted, // nothing was sent (no slot free, or a later save of the page sends it)
        NotThePicture,
        NotTheCopies, // the picture went up, not all picture copies (nor the state file)
        NotTheState,  // the picture and its copies went up, not the state file
    };
    // A save's upload of r: queued first (when keep), then sent at once when a slot is free (a
    // page under lock), so that the queue still holds it should the upload not end; left in the
    // queue for the process's thread when no slot is free or sending failed. copyNames: the
    // picture copies the page's state file names.
    static Sent uploadFromSave(const PageUploadRecord &r, bool keep, const QStringList &copyNames, QMutex *lock);
    // Sends the record's files: the picture, then for a page the picture copies (file names
    // beside its state file) and the state file. Stops at the first that fails, naming it in
    // the log.
    static Sent sendFiles(const PageUploadRecord &r, const QStringList &copyNames);

signals:
    // A record of the queue went up and left it (connected to the post of its index entry).
    void recordUploaded(PageUploadRecord record, qlonglong fileSize);

protected:
    Pass runPass() override;
    void runStarting() override;

private:
    // False, with why, when the record can never be sent and is dropped.
    static bool canSend(const PageUploadRecord &r, QString *why);
    // Takes a record that went up out of the queue and tells it; false when it is still queued.
    bool finish(const PageUploadRecord &r);

    // Failed attempts in a row of each record this run tried.
    QHash<qint64, int> m_failures;
    // Records that went up but could not yet leave the queue: not sent again.
    QSet<qint64> m_sent;
};
