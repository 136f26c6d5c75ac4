#include "PageUploadQueue.h"

#include "AppFolder.h"
#include "Logger.h"
#include "RecordQueueFile.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {
QMutex s_queueMutex;
// Under s_queueMutex: records that could not be written, in order, and the claimed ones.
QList<PageUploadRecord> s_unwritten;
QSet<qint64> s_claimed;

RecordQueueFile queueFile()
{
    return RecordQueueFile(PageUploadQueue::filePath(), QStringLiteral("page upload queue"), &PageUploadRecord::measure,
                           &s_queueMutex);
}

int indexOf(const QList<QByteArray> &records, const std::function<bool(const PageUploadRecord &)> &match)
{
    for (int i = 0; i < records.size(); ++i) {
        if (match(PageUploadRecord::fromBytes(records.at(i))))
            return i;
    }
    return -1;
}

// Puts r into records in place of a waiting record of the same work, else at the end.
void putInto(QList<QByteArray> &records, const PageUploadRecord &r)
{
    const int at = indexOf(records, [&r](const PageUploadRecord &q) { return q.sameWorkAs(r); });
    if (at >= 0)
        records[at] = r.toBytes();
    else
        records.append(r.toBytes());
}

// Changes the queue with the records kept in memory put in first; they are written with it.
bool changeQueue(const std::function<void(QList<QByteArray> &)> &change)
{
    const QList<PageUploadRecord> unwritten = s_unwritten;
    const bool written = queueFile().updateLocked([&](QList<QByteArray> &records) {
        for (const PageUploadRecord &r : unwritten)
            putInto(records, r);
        change(records);
        return true;
    });
    if (written && !unwritten.isEmpty()) {
        s_unwritten.clear();
        Logger::s_add(
            QStringLiteral("page upload queue written again with the %1 records kept meanwhile").arg(unwritten.size()));
    }
    return written;
}
} // namespace

QString PageUploadQueue::filePath()
{
    return AppFolder::appDir().absolutePath() + QStringLiteral("/pageupload.bat");
}

bool PageUploadQueue::put(const PageUploadRecord &r)
{
    QMutexLocker locker(&s_queueMutex);
    if (changeQueue([&r](QList<QByteArray> &records) { putInto(records, r); }))
        return true;
    const auto waiting = std::find_if(s_unwritten.begin(), s_unwritten.end(),
                                      [&r](const PageUploadRecord &u) { return u.sameWorkAs(r); });
    if (waiting != s_unwritten.end())
        *waiting = r;
    else
        s_unwritten.append(r);
    Logger::s_add(
        QStringLiteral("upload of %1 kept in memory until the page upload queue can be written").arg(r.workName()));
    return false;
}

bool PageUploadQueue::remove(qint64 id)
{
    QMutexLocker locker(&s_queueMutex);
    // A record is either kept in memory or written, never both.
    for (int i = 0; i < s_unwritten.size(); ++i) {
        if (s_unwritten.at(i).id == id) {
            s_unwritten.removeAt(i);
            return true;
        }
    }
    return changeQueue([id](QList<QByteArray> &records) {
        const int at = indexOf(records, [id](const PageUploadRecord &q) { return q.id == id; });
        if (at >= 0)
            records.removeAt(at);
    });
}

bool PageUploadQueue::contains(qint64 id)
{
    const QList<PageUploadRecord> records = load();
    return std::any_of(records.begin(), records.end(), [id](const PageUploadRecord &r) { return r.id == id; });
}

QList<PageUploadRecord> PageUploadQueue::load(bool *readable)
{
    QMutexLocker locker(&s_queueMutex);
    QList<QByteArray> records = queueFile().loadLocked(readable);
    for (const PageUploadRecord &r : qAsConst(s_unwritten))
        putInto(records, r);
    QList<PageUploadRecord> out;
    for (const QByteArray &r : qAsConst(records))
        out.append(PageUploadRecord::fromBytes(r));
    return out;
}

void PageUploadQueue::claim(qint64 id)
{
    QMutexLocker locker(&s_queueMutex);
    s_claimed.insert(id);
}

void PageUploadQueue::unclaim(qint64 id)
{
    QMutexLocker locker(&s_queueMutex);
    s_claimed.remove(id);
}

bool PageUploadQueue::isClaimed(qint64 id)
{
    QMutexLocker locker(&s_queueMutex);
    return s_claimed.contains(id);
}

void PageUploadQueue::forgetUnwritten()
{
    QMutexLocker locker(&s_queueMutex);
    s_unwritten.clear();
    s_claimed.clear();
}
