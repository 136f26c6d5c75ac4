#include "RecordQueueFile.h"

#include "AsideFile.h"
#include "AtomicFile.h"
#include "FileTrust.h"
#include "Logger.h"
#include "StreamSkim.h"
#include "WriteFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>

struct RecordQueueFile::Read
{
    bool missing = false;
    bool unopenable = false;
    qint64 fileSize = 0;
    bool cut = false;  // the file is larger than kMaxBytes: only its first kMaxBytes were read
    quint32 count = 0; // the records the file counts
    bool countRead = false;
    QList<QByteArray> records;
    QList<Damage> damaged;
    bool shortOfCount = false; // ends after fewer records than it counts, all of them whole
    bool empty = false;        // an empty file: an empty queue, which has no file

    bool needsRepair() const { return cut || !countRead || !damaged.isEmpty() || shortOfCount || empty; }
};

RecordQueueFile::RecordQueueFile(const QString &path, const QString &what, Measure measure, QMutex *mutex)
    : m_path(path)
    , m_what(what)
    , m_measure(std::move(measure))
    , m_mutex(mutex)
{}

QList<QByteArray> RecordQueueFile::load(bool *readable) const
{
    QMutexLocker locker(m_mutex);
    return loadLocked(readable);
}

bool RecordQueueFile::save(const QList<QByteArray> &records) const
{
    QMutexLocker locker(m_mutex);
    return saveLocked(records);
}

bool RecordQueueFile::update(const Change &change) const
{
    QMutexLocker locker(m_mutex);
    return updateLocked(change);
}

bool RecordQueueFile::updateLocked(const Change &change) const
{
    bool readable = false;
    QList<QByteArray> records = loadLocked(&readable);
    if (!readable)
        return false;
    if (!change(records))
        return true;
    return saveLocked(records);
}

RecordQueueFile::Read RecordQueueFile::parse(const QByteArray &data, bool cut) const
{
    Read read;
    read.cut = cut;
    const char *bytes = data.constData();
    const qint64 size = data.size();
    qint64 pos = 0;
    if (size == 0) {
        read.empty = true;
        read.countRead = true;
        return read;
    }
    read.countRead = StreamSkim::uint32(bytes, size, &pos, &read.count);
    if (!read.countRead) {
        read.damaged.append(Damage{0, 0, size});
        return read;
    }
    // Where each record read lies, to take back one that read into the next.
    QList<qint64> starts;
    quint32 i = 0;
    while (i < read.count) {
        if (pos == size) {
            // Records past a cut were not read: they are not counted short of the count.
            read.shortOfCount = !cut;
            return read;
        }
        const qint64 length = m_measure(bytes + pos, size - pos, false);
        if (length > 0) {
            read.records.append(data.mid(int(pos), int(length)));
            starts.append(pos);
            pos += length;
            ++i;
            continue;
        }
        // The next record starts where one that looks written starts again. Should that be
        // before this place, the record read just before reached into it: that one is the
        // damaged one.
        const bool previous =
            !starts.isEmpty() && (read.damaged.isEmpty() || read.damaged.last().offset < starts.last());
        qint64 next = -1;
        if (previous || i + 1 < read.count) {
            for (qint64 at = previous ? starts.last() + 1 : pos + 1; at < size && next < 0; ++at) {
                if (at != pos && m_measure(bytes + at, size - at, true) > 0)
                    next = at;
            }
        }
        if (next >= 0 && next < pos) {
            const qint64 start = starts.takeLast();
            read.records.removeLast();
            read.damaged.append(Damage{int(i), start, next - start});
            pos = next;
            continue;
        }
        if (i + 1 >= read.count)
            next = -1; // the last record: what follows it is no record
        read.damaged.append(Damage{int(i) + 1, pos, (next < 0 ? size : next) - pos});
        if (next < 0)
            return read;
        pos = next;
        ++i;
    }
    return read;
}

QList<QByteArray> RecordQueueFile::loadLocked(bool *readable) const
{
    if (readable)
        *readable = true;
    QFile file(m_path);
    if (!file.exists() && !QFileInfo(m_path).isSymLink())
        return {};
    // Only a regular file is opened: a FIFO in its place would wait for a writer.
    if (!FileTrust::openRegularFile(file)) {
        Logger::s_add(QStringLiteral("%1 cannot be opened, left as it is").arg(m_what));
        if (readable)
            *readable = false;
        return {};
    }
    const qint64 fileSize = file.size();
    const bool cut = fileSize > kMaxBytes;
    const QByteArray data = file.read(qMin(fileSize, kMaxBytes));
    file.close();
    if (cut)
        Logger::s_add(QStringLiteral("%1 is %2 bytes, over its bound of %3: what lies past the bound is not read")
                          .arg(m_what)
                          .arg(fileSize)
                          .arg(kMaxBytes));
    Read read = parse(data, cut);
    read.fileSize = fileSize;
    if (read.needsRepair() && !repair(read, data)) {
        if (readable)
            *readable = false;
        return {};
    }
    return read.records;
}

bool RecordQueueFile::repair(const Read &read, const QByteArray &data) const
{
    if (read.shortOfCount)
        Logger::s_add(QStringLiteral("%1 holds %2 of the %3 records it counts, the %2 kept")
                          .arg(m_what)
                          .arg(read.records.size())
                          .arg(read.count));
    QString aside;
    if (!read.damaged.isEmpty()) {
        // The damaged parts, each up to what is left of the bound.
        QByteArray kept;
        for (const Damage &d : read.damaged)
            kept += data.mid(int(d.offset), int(qMin(d.length, kMaxAsideBytes - kept.size())));
        aside = AsideFile::freeName(m_path, QStringLiteral("bad"));
        QString error;
        int errorNumber = 0;
        if (!AtomicFile::write(aside, kept, &error, &errorNumber)) {
            Logger::s_add(QStringLiteral("%1 damaged, left as it is: its damaged part could not be set aside, %2")
                              .arg(m_what, writeFailureText(errorNumber, aside, kept.size())));
            return false;
        }
    }
    if (!saveLocked(read.records)) {
        if (!aside.isEmpty())
            QFile::remove(aside); // the queue still holds it
        return false;
    }
    qint64 setAside = 0;
    for (const Damage &d : read.damaged) {
        const qint64 kept = qMin(d.length, kMaxAsideBytes - setAside);
        setAside += kept;
        const QString part = d.length == kept ? QStringLiteral("its %1 bytes").arg(d.length)
                                              : QStringLiteral("the first %1 of its %2 bytes").arg(kept).arg(d.length);
        if (d.record == 0)
            Logger::s_add(QStringLiteral("%1 unreadable, its count cut short: %2 set aside in %3")
                              .arg(m_what, part, QFileInfo(aside).fileName()));
        else
            Logger::s_add(QStringLiteral("%1 damaged: record %2 of %3 cannot be read, %4 set aside in %5")
                              .arg(m_what)
                              .arg(d.record)
                              .arg(read.count)
                              .arg(part, QFileInfo(aside).fileName()));
    }
    if (!read.damaged.isEmpty())
        Logger::s_add(QStringLiteral("%1 damaged: %2 readable records kept").arg(m_what).arg(read.records.size()));
    return true;
}

bool RecordQueueFile::saveLocked(const QList<QByteArray> &records) const
{
    if (records.isEmpty()) {
        QFile file(m_path);
        errno = 0;
        if (!file.exists() || file.remove())
            return true;
        Logger::s_add(QStringLiteral("%1 not removed: %2").arg(m_what, writeFailureText(errno, m_path, 0)));
        return false;
    }
    qint64 size = 4;
    for (const QByteArray &r : records)
        size += r.size();
    if (size > kMaxBytes) {
        Logger::s_add(QStringLiteral("%1 not written: its %2 records would take %3 bytes, over its bound of %4")
                          .arg(m_what)
                          .arg(records.size())
                          .arg(size)
                          .arg(kMaxBytes));
        return false;
    }
    QByteArray data;
    data.reserve(int(size));
    const quint32 count = quint32(records.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        data.append(char((count >> shift) & 0xffu));
    for (const QByteArray &r : records)
        data.append(r);
    int errorNumber = 0;
    if (AtomicFile::write(m_path, data, nullptr, &errorNumber))
        return true;
    Logger::s_add(QStringLiteral("%1 not written: %2").arg(m_what, writeFailureText(errorNumber, m_path, data.size())));
    return false;
}

QString RecordQueueFile::writeFailureText(int errorNumber, const QString &path, qint64 bytes) const
{
    const WriteFailure failure = WriteFailure::of(errorNumber, path, bytes);
    return QStringLiteral("%1 in %2").arg(failure.logText(), failure.folder());
}
