#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QMutex;

// A queue of records kept in a file: a 32-bit big-endian count, then the records one after
// another in a form of the caller's (measured by a Measure), as QDataStream writes them. Its
// size is checked before it is read: at most kMaxBytes are read, and a queue is never written
// larger. It is written whole and atomically; an empty queue has no file. A record that cannot
// be read is set aside alone: its bytes (at most kMaxAsideBytes of them) go to a file beside the
// queue ("<queue>.bad-<time>"), the record after it is found again and every readable record
// stays queued, in order. A queue that is there but cannot be opened is never written over.
// Every read and write holds the queue's mutex; the *Locked calls are for a caller holding it.
class RecordQueueFile
{
public:
    // The length of the record at the start of data (size bytes are there), -1 when none can be
    // read there. strict: it must also look like a record the program writes (a record after a
    // damaged one is looked for with it).
    using Measure = std::function<qint64(const char *data, qint64 size, bool strict)>;
    // Changes the records; false leaves the file as it is.
    using Change = std::function<bool(QList<QByteArray> &records)>;

    static constexpr qint64 kMaxBytes = qint64(32) << 20;
    static constexpr qint64 kMaxAsideBytes = qint64(1) << 20;

    // what: the queue's name in log lines ("upload queue").
    RecordQueueFile(const QString &path, const QString &what, Measure measure, QMutex *mutex);

    QString path() const { return m_path; }
    QMutex *mutex() const { return m_mutex; }

    // The records. readable is set false when the file is there but could not be read, nor its
    // damage set aside: a write would destroy what it holds.
    QList<QByteArray> load(bool *readable = nullptr) const;
    // False, with the file left as it was and the cause in the log, when it could not be written.
    bool save(const QList<QByteArray> &records) const;
    // Loads, changes and saves under one hold of the mutex; false when the queue could not be
    // read or written.
    bool update(const Change &change) const;

    QList<QByteArray> loadLocked(bool *readable = nullptr) const;
    bool saveLocked(const QList<QByteArray> &records) const;
    bool updateLocked(const Change &change) const;

private:
    struct Damage
    {
        int record = 0;    // its place in the queue, from 1 (0: the count)
        qint64 offset = 0; // where its bytes start
        qint64 length = 0; // how many there are, up to the next readable record
    };
    struct Read;
    Read parse(const QByteArray &data, bool cut) const;
    // Writes what a damaged read kept, its damaged bytes set aside first; false when either
    // could not be written (the file is then left as it was).
    bool repair(const Read &read, const QByteArray &data) const;
    QString writeFailureText(int errorNumber, const QString &path, qint64 bytes) const;

    QString m_path;
    QString m_what;
    Measure m_measure;
    QMutex *m_mutex = nullptr;
};
