#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

class BoardPageSnapshot;

// A page or screen mark whose upload waits its turn, as the page upload queue keeps it: its
// files with their object keys and what its index entry needs (the user who saved it, when).
// The fields are kept in this order, in QDataStream's form (version Qt_5_13).
class PageUploadRecord
{
public:
    static const QString kPage; // "1"
    static const QString kMark; // "2"

    // Grows with every record made in this process (and across runs with the clock): a later
    // record of a page replaces an earlier one, and an upload removes only its own.
    qint64 id = 0;
    QString type;      // kPage or kMark: also the index entry's type
    QString imagePath; // the picture
    QString imageKey;
    QString statePath; // a page's state file; empty for a mark
    QString stateKey;
    QString createTime; // "yyyyMMddhhmmss": the index entry's time
    QString unionId;    // the user logged in when it was saved
    QString deviceId;

    // unionId: the user logged in when the save began (taken on the GUI thread).
    static PageUploadRecord page(const BoardPageSnapshot &s, const QString &unionId);
    static PageUploadRecord mark(const QString &path, const QString &key, const QDateTime &time,
                                 const QString &unionId);

    bool isPage() const { return type == kPage; }
    // The picture's file name, and what the log calls the record ("page <name>", "mark <name>").
    QString name() const;
    QString workName() const;
    // The same page or mark (its picture's key).
    bool sameWorkAs(const PageUploadRecord &other) const { return type == other.type && imageKey == other.imageKey; }

    // The files a record may send: a page's picture and state file side by side in a day folder
    // ("BraskoSaves/<yyyyMMdd>/<page>.jpg" and ".xml"), or a screen mark in a day's
    // "ScreenMarks" folder, no link below "BraskoSaves", each under a key of the same name.
    // False, with why, for any other record: a queue file names files of its own choosing.
    bool namesItsOwnFiles(QString *why) const;

    QByteArray toBytes() const;
    static PageUploadRecord fromBytes(const QByteArray &bytes);
    // The length of the record at the start of data (size bytes there), -1 when none reads
    // there or it has no type or picture; strict: it must also be of a known type with a picture named by an absolute path.
    static qint64 measure(const char *data, qint64 size, bool strict);

    static void registerMetaType();
};
Q_DECLARE_METATYPE(PageUploadRecord)
