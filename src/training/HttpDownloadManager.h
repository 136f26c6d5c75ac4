#pragma once

#include "FileFetch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTemporaryFile;

// Downloads a list of files one after the other, each from its URL into its local file.
// A file is kept only when its whole body arrived with a 2xx status and, when the server
// announced one, the announced length; it replaces the local file at once, and a failed
// download leaves the previous file alone. A transfer that stays silent for the stall
// time-out is aborted. The body is read only as fast as it is written to its file. A file holds no more than the size it is expected to have (its
// given size, or the announced length when smaller): a body that goes past it, or is
// announced longer, is stopped as it streams and its temporary removed. The first failure
// ends the job.
// Bodies grow in temporaries "<name>.XXXXXX.part" in the hidden folder ".partial" of the
// application folder, never in the folders the files go to; a job start removes the ones
// an earlier run left behind.
class HttpDownloadManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultStallTimeoutMs = 30000;

    explicit HttpDownloadManager(QObject *parent = nullptr);
    ~HttpDownloadManager() override;

    // Milliseconds without data after which a transfer is given up.
    void setStallTimeout(int ms) { mStallTimeoutMs = ms; }

signals:
    void signalReplyFinished(int statusCode, qlonglong filesize);
    void signalDownloadError();
    void signalDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal);
    void signalDownloadFileName(QString name);

public slots:
    // expectedSizes: each file's size, as its record lists it (none or -1: the announced length only).
    void startHttpFile(QList<QString> &objPathList, QList<QString> &localPathList,
                       const QList<qint64> &expectedSizes = QList<qint64>());
    void stopHttpFile();
    void downLoadFile(QString objPath, QString localSavePath);

private:
    void onFetchProgress(qint64 received, qint64 total);
    void onFetchFinished(const FileFetch::Result &result);

    // Absolute, without "." or ".." pieces, and strictly inside the application folder.
    static bool isAcceptedLocalPath(const QString &path);
    void failBeforeRequest(const QString &reason);
    void releaseFetch();
    // Moves the finished temporary file over the local path.
    bool commitFile();
    // Drops the temporary file of the download in progress (deleted unless committed).
    void discardFile();
    static QString partialFolder();
    static void removeLeftoverTemporaries();

    FileFetch *mFetch = nullptr;
    QString mLocalSavePath;
    QList<QString> mObjPathList;
    QList<QString> mLocalPathList;
    QList<qint64> mExpectedSizes;
    qint64 mExpectedSize = -1; // of the file in progress; -1: not known
    int mCurrentIndex = 0;
    int mFileCount = 0;
    qint64 mBytesTotal = 0;

    std::unique_ptr<QTemporaryFile> mFile; // in partialFolder() until the body is complete
    int mStallTimeoutMs = kDefaultStallTimeoutMs;
    // Counts starts and stops: a receiver of a finished file that stops the job (or starts
    // another) ends this one there.
    int mJob = 0;
};
