#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class PinnedFolder;

// The file work of a copy job, run on its worker thread: chunked copies to the stick,
// the copy of a day's folder tree and the removal of a local day folder. Every write
// checks that the stick is still there.
//
// Nothing on the stick is reached through a link: every folder is opened from the stick's
// root down, one name at a time, and the files are made, renamed and removed inside the
// folder so opened; a link where a folder or file of the copy goes ends the copy
// (LinkOnStick). The recordings are read from the application folder as regular files only.
//
// A file is written under a temporary name beside its place, synced to the stick, renamed,
// and counts as copied only once it stands under its own name with its size and its folder
// is synced too: a stick pulled out after that keeps it, and never holds a cut file under a
// recording's name. A temporary file left by a pulled stick is removed at the next copy into
// its folder. A cancelled or failed copy leaves no partial file behind where the stick is
// still there.
//
// What the stick's filesystem cannot keep (file modes on FAT or FUSE, a sync) is skipped and
// told once per copy in the log; the name, the bytes, the size and the refusal of links decide.
// A failure's words in the log name its cause: the file entries or the bytes, and why.
class UDiskCopier : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kChunkSize = 3 * 1024 * 1024;
    enum Failure { NoFailure, StickRemoved, StickFull, ReadFailed, WriteFailed, LinkOnStick };

    explicit UDiskCopier(QObject *parent = nullptr);

    // The stick that copies go to (its mount folder); empty: no presence check.
    void setStickRoot(const QString &root) { mStickRoot = root; }
    void reset();
    void cancel() { mCancel = true; }
    bool isCancelled() const { return mCancel; }
    int copiedCount() const { return mCopiedCount; }
    void countCopied() { ++mCopiedCount; }
    // Why the last copy failed, and its words for the log (empty when none did).
    Failure failureKind() const;
    QString failure() const;

    // outPath and toDir lie on the stick (at or below its root).
    bool copyFile(const QString &fromPath, const QString &outPath);
    bool copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool coverFileIfExist);
    // The copy of a job to the stick root: the day folder's tree with copyWholeDay, else
    // each downloaded file to the root. The day folder is removed once every file of
    // localPaths counts as copied, or after a cancel; a failed copy leaves it in place.
    void onCopyLocalFileToUDisk(const QString &dayDir, const QStringList &localPaths, bool copyWholeDay);
    // Removes a day folder (appdir/yyyyMMdd) with everything in it; refuses any other path.
    static bool deleteDirectory(const QString &path);

    // "yyyyMMdd" of a real date.
    static bool isValidDay(const QString &day);
    // The application folder's folder of a day, or empty when day is not valid.
    static QString dayFolder(const QString &day);
    // The temporary name a file is written under before it takes its own.
    static QString partName(const QString &fileName);

signals:
    void updateCopyTotalInfo(qlonglong curFileSize);
    void updateCopySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName);

private:
    bool stickPresent() const;
    // The folder path on the stick, opened from the stick's root without following a link,
    // made when missing with make.
    PinnedFolder stickFolder(const QString &path, bool make) const;
    // Records why a folder on the stick could not be reached; false.
    bool folderFailed(const PinnedFolder &folder);
    // Why a write into folder failed: the stick gone, full, or another fault.
    Failure writeFailure(const PinnedFolder &folder, qint64 stillToWrite) const;
    void fail(Failure kind, const QString &reason);
    bool copyInto(const QString &fromPath, const PinnedFolder &folder, const QString &name);
    bool copyOne(const QString &fromPath, const PinnedFolder &folder, const QString &name);
    bool copyTree(const QString &fromDir, const PinnedFolder &to);
    // Removes the temporary files of the copies that a stick pulled out left in folder.
    static void removeLeftovers(const PinnedFolder &folder);
    // What the stick skipped (PinnedFolder::NotKept) on the way to folder and in it.
    void noteNotKept(const PinnedFolder &folder);
    void logNotKept() const;

    QString mStickRoot;
    std::atomic<bool> mCancel{false};
    std::atomic<int> mCopiedCount{0};
    std::atomic<bool> mFailed{false};
    Failure mFailureKind = NoFailure; // written by the worker, read after it ended
    QString mFailure;
    int mNotKept = 0; // PinnedFolder::NotKept flags, written by the worker
};
