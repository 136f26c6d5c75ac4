#include "HttpDownloadManager.h"

#include "AppFolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>

namespace {

const QString kPartialFolder = QStringLiteral(".partial");

// "<target name>.XXXXXX.part": what QTemporaryFile makes of the template in downLoadFile.
bool isOurTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^.+\\.[A-Za-z0-9]{6}\\.part$"));
    return pattern.match(name).hasMatch();
}

// Temporaries of downloads running in this process (GUI thread only): never leftovers.
QSet<QString> &runningTemporaries()
{
    static QSet<QString> files;
    return files;
}

} // namespace

HttpDownloadManager::HttpDownloadManager(QObject *parent)
    : QObject(parent)
{
}

HttpDownloadManager::~HttpDownloadManager()
{
    stopHttpFile();
}

bool HttpDownloadManager::isAcceptedLocalPath(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QString root = QDir::cleanPath(AppFolder::appDir().absolutePath());
    return path.startsWith(root + QLatin1Char('/')) && path.size() > root.size() + 1;
}

QString HttpDownloadManager::partialFolder()
{
    return QDir::cleanPath(AppFolder::appDir().absolutePath()) + QLatin1Char('/') + kPartialFolder;
}

void HttpDownloadManager::removeLeftoverTemporaries()
{
    const QString folder = partialFolder();
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!isOurTemporaryName(entry.fileName()) || runningTemporaries().contains(entry.absoluteFilePath()))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            qInfo().noquote() << "HttpDownloadManager: removed the leftover" << entry.fileName();
    }
}

void HttpDownloadManager::startHttpFile(QList<QString> &objPathList, QList<QString> &localPathList,
                                        const QList<qint64> &expectedSizes)
{
    if (objPathList.isEmpty() || objPathList.size() != localPathList.size()) {
        qWarning("HttpDownloadManager: a job needs as many local paths as URLs, and at least one");
        return;
    }
    stopHttpFile();
    // What an earlier run left when it ended in the middle of a file.
    removeLeftoverTemporaries();
    mObjPathList = objPathList;
    mLocalPathList = localPathList;
    mExpectedSizes = expectedSizes;
    mFileCount = mObjPathList.size();
    mCurrentIndex = 0;
    downLoadFile(mObjPathList.at(0), mLocalPathList.at(0));
}

void HttpDownloadManager::downLoadFile(QString objPath, QString localSavePath)
{
    mLocalSavePath = localSavePath;
    mBytesTotal = 0;
    mExpectedSize = mCurrentIndex < mExpectedSizes.size() ? mExpectedSizes.at(mCurrentIndex) : -1;
    discardFile();

    if (!isAcceptedLocalPath(localSavePath)) {
        emit signalDownloadFileName(QFileInfo(localSavePath).fileName());
        failBeforeRequest(QStringLiteral("local path refused"));
        return;
    }
    // The body grows in a temporary outside the day folder, whose tree is copied whole,
    // and is renamed into place once complete (the same file system: both under appdir).
    const QFileInfo target(localSavePath);
    const QString partial = partialFolder();
    const bool partialReady = QDir().mkpath(partial) && !QFileInfo(partial).isSymLink();
    if (partialReady)
        mFile.reset(
            new QTemporaryFile(partial + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!target.absoluteDir().exists() || !partialReady || !mFile->open()) {
        emit signalDownloadFileName(QFileInfo(localSavePath).fileName());
        failBeforeRequest(QStringLiteral("cannot write ") + QFileInfo(localSavePath).fileName());
        return;
    }
    runningTemporaries().insert(mFile->fileName());

    mFetch = new FileFetch(objPath, mFile->handle(), mExpectedSize, mStallTimeoutMs, this);
    connect(mFetch, &FileFetch::progress, this, &HttpDownloadManager::onFetchProgress);
    connect(mFetch, &FileFetch::finished, this, &HttpDownloadManager::onFetchFinished);
    mFetch->start();
    emit signalDownloadFileName(QFileInfo(localSavePath).fileName());
}

void HttpDownloadManager::failBeforeRequest(const QString &reason)
{
    // Reported as a download that got no answer: the job ends here.
    qWarning().noquote() << "HttpDownloadManager:" << reason;
    discardFile();
    emit signalDownloadError();
    emit signalReplyFinished(0, mBytesTotal);
}

void HttpDownloadManager::onFetchProgress(qint64 received, qint64 total)
{
    mBytesTotal = total;
    emit signalDownloadProcess(received, total);
}

void HttpDownloadManager::onFetchFinished(const FileFetch::Result &result)
{
    releaseFetch();
    const int status = result.status;
    // The announced length, or what came when none was announced.
    mBytesTotal = result.announced >= 0 ? result.announced : result.bodyBytes;

    QString failure;
    switch (result.failure) {
    case FileFetch::StalledFor:
        failure = QStringLiteral("no data for %1 ms").arg(mStallTimeoutMs);
        break;
    case FileFetch::WriteFailed:
        failure = QStringLiteral("writing the local file failed");
        break;
    case FileFetch::TooLong:
        failure = QStringLiteral("more bytes than expected arrived");
        break;
    case FileFetch::NoAnswer:
    case FileFetch::Network:
        failure = QStringLiteral("network error: ") + result.detail;
        break;
    case FileFetch::None:
        break;
    }
    if (failure.isEmpty()) {
        if (status < 200 || status >= 300)
            failure = QStringLiteral("HTTP status %1").arg(status);
        else if (result.announced >= 0 && !result.encoded && result.announced != result.written)
            failure = QStringLiteral("%1 of %2 bytes arrived").arg(result.written).arg(result.announced);
    }
    if (failure.isEmpty()) {
        emit signalDownloadProcess(result.written, mBytesTotal);
        if (!commitFile())
            failure = QStringLiteral("the local file could not be completed");
    }
    // An unfinished file is discarded; the previous content of the path stays.
    discardFile();

    if (!failure.isEmpty()) {
        qWarning().noquote() << "HttpDownloadManager:" << QFileInfo(mLocalSavePath).fileName() << failure;
        emit signalDownloadError();
        // The job stops at this file.
        emit signalReplyFinished(status, mBytesTotal);
        return;
    }

    const int job = mJob;
    QPointer<HttpDownloadManager> self(this);
    emit signalReplyFinished(status, mBytesTotal);
    if (!self || job != mJob)
        return;
    ++mCurrentIndex;
    if (mCurrentIndex < mFileCount)
        downLoadFile(mObjPathList.at(mCurrentIndex), mLocalPathList.at(mCurrentIndex));
}

bool HttpDownloadManager::commitFile()
{
    if (!mFile || !mFile->flush())
        return false;
    const QString temp = mFile->fileName();
    mFile->close();
    // One step that replaces the old file; never a copy that shows a half-written file.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(mLocalSavePath).constData()) != 0)
        return false;
    mFile->setAutoRemove(false);
    return true;
}

void HttpDownloadManager::discardFile()
{
    if (mFile)
        runningTemporaries().remove(mFile->fileName());
    mFile.reset();
}

void HttpDownloadManager::releaseFetch()
{
    if (!mFetch)
        return;
    FileFetch *fetch = mFetch;
    mFetch = nullptr;
    fetch->cancel();
    disconnect(fetch, nullptr, this, nullptr);
    fetch->deleteLater();
}

void HttpDownloadManager::stopHttpFile()
{
    ++mJob;
    releaseFetch();
    discardFile();
}
