#pragma once

#include "PageUploadRecord.h"

#include <QList>
#include <QString>

// The pages and screen marks whose upload waits its turn: "<appDir>/pageupload.bat", a
// RecordQueueFile of PageUploadRecords in the order they came. A save puts its record there
// before it uploads, so that an upload that could not start, failed or was cut short by the end
// of the program is still made (PageUploadThread); a later save of a page replaces its waiting
// record in place. A record that could not be written is kept in memory for this run instead,
// and written with the next change that can be. Any thread.
class PageUploadQueue
{
public:
    PageUploadQueue() = delete;

    static QString filePath();

    // Queues r, in place of a waiting record of the same page; false (r then kept in memory)
    // when the queue could not be written.
    static bool put(const PageUploadRecord &r);
    // Takes the record out; false when it is still queued (the queue could not be written).
    static bool remove(qint64 id);
    static bool contains(qint64 id);
    // The records in order; readable is false when the file could not be read (those kept in
    // memory come all the same).
    static QList<PageUploadRecord> load(bool *readable = nullptr);

    // A save uploading its record itself claims it, so that the queue's thread leaves it alone
    // meanwhile (this process only).
    static void claim(qint64 id);
    static void unclaim(qint64 id);
    static bool isClaimed(qint64 id);

    // Forgets what is kept in memory and claimed (tests start over).
    static void forgetUnwritten();
};
