#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

// The file work of a copy job, run on its worker thread: chunked copies to the stick,
// the copy of a day's folder tree and the removal of a local day folder. Every write
// checks that the stick is still there; a cancelled or failed copy leaves no partial
// file behind.
class UDiskCopier : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kChunkSize = 3 * 1024 * 1024;

    explicit UDiskCopier(QObject *parent = nullptr);

    // The stick that copies go to (its mount folder); empty: no presence check.
    void setStickRoot(const QString &root) { mStickRoot = root; }
    void reset();
    void cancel() { mCancel = true; }
    bool isCancelled() const { return mCancel; }
    int copiedCount() const { return mCopiedCount; }
    void countCopied() { ++mCopiedCount; }
    // Why the last copy failed (empty when none did).
    QString failure() const;

    bool copyFile(const QString &fromPath, const QString &outPath);
    bool copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool coverFileIfExist);
    // The copy of a job to the stick root: the day folder's tree with copyWholeDay, else
    // each downloaded file to the root; then the day folder is removed, whatever happened.
    void onCopyLocalFileToUDisk(const QString &dayDir, const QStringList &localPaths, bool copyWholeDay);
    // Removes a day folder (appdir/yyyyMMdd) with everything in it; refuses any other path.
    static bool deleteDirectory(const QString &path);

    // "yyyyMMdd" of a real date.
    static bool isValidDay(const QString &day);
    // The application folder's folder of a day, or empty when day is not valid.
    static QString dayFolder(const QString &day);

signals:
    void updateCopyTotalInfo(qlonglong curFileSize);
    void updateCopySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName);

private:
    bool stickPresent() const;
    void fail(const QString &reason);

    QString mStickRoot;
    std::atomic<bool> mCancel{false};
    std::atomic<int> mCopiedCount{0};
    std::atomic<bool> mFailed{false};
    QString mFailure; // written by the worker, read after it ended
};
