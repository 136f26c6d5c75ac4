#include "HttpDownloadManager.h"

#include "AppFolder.h"
#include "NetworkAccess.h"
#include "ReplyTimeout.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QUrl>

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
    static const int registered = qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
    Q_UNUSED(registered)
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
    mBytesWritten = 0;
    mStatusChecked = false;
    mStatusOk = false;
    mWriteFailed = false;
    mTooLong = false;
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
    if (!NetworkAccess::networkAccessManager || !target.absoluteDir().exists() || !partialReady || !mFile->open()) {
        emit signalDownloadFileName(QFileInfo(localSavePath).fileName());
        failBeforeRequest(QStringLiteral("cannot write ") + QFileInfo(localSavePath).fileName());
        return;
    }
    runningTemporaries().insert(mFile->fileName());

    QNetworkRequest request(QUrl(objPath, QUrl::TolerantMode));
    // The file's bytes as they come: nothing inflated on the way past the verified size.
    NetworkAccess::askUnencoded(request);
    mReply = NetworkAccess::networkAccessManager->get(request);
    NetworkAccess::limitReadAhead(mReply, kReadBufferSize);
    connect(mReply, &QNetworkReply::downloadProgress, this, &HttpDownloadManager::onDownloadProgress);
    connect(mReply, &QNetworkReply::readyRead, this, &HttpDownloadManager::onReadyRead);
    connect(mReply, &QNetworkReply::finished, this, &HttpDownloadManager::onFinished);
    connect(mReply, &QNetworkReply::errorOccurred, this, &HttpDownloadManager::onError);
    ReplyTimeout::watch(mReply, mStallTimeoutMs, true);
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

void HttpDownloadManager::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    mBytesTotal = bytesTotal;
    emit signalDownloadProcess(bytesReceived, bytesTotal);
}

void HttpDownloadManager::onReadyRead()
{
    if (!mReply)
        return;
    if (!mStatusChecked) {
        const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        mStatusOk = status >= 200 && status < 300;
        mStatusChecked = true;
    }
    // Only a successful reply's body becomes the file; error pages are dropped.
    if (!mStatusOk || !mFile || mWriteFailed || mTooLong) {
        mReply->readAll();
        return;
    }
    if (pastExpectedSize())
        return;
    // Small pieces wait in the reply's buffer and go to the file in larger writes,
    // through one buffer that lives as long as the download.
    if (!mReply->isFinished() && mReply->bytesAvailable() < kWriteChunk)
        return;
    if (mBuffer.size() != kWriteChunk * 4)
        mBuffer.resize(int(kWriteChunk * 4));
    while (mReply->bytesAvailable() > 0) {
        const qint64 n = mReply->read(mBuffer.data(), mBuffer.size());
        if (n <= 0)
            break;
        if (mFile->write(mBuffer.constData(), n) != n) {
            mWriteFailed = true;
            mReply->abort();
            return;
        }
        mBytesWritten += n;
    }
}

void HttpDownloadManager::onFinished()
{
    QNetworkReply *reply = mReply;
    if (!reply)
        return;
    if (reply->bytesAvailable() > 0)
        onReadyRead();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    QString failure;
    if (ReplyTimeout::timedOut(reply))
        failure = QStringLiteral("no data for %1 ms").arg(mStallTimeoutMs);
    else if (mWriteFailed)
        failure = QStringLiteral("writing the local file failed");
    else if (mTooLong)
        failure = QStringLiteral("more bytes than expected arrived");
    else if (reply->error() != QNetworkReply::NoError)
        failure = QStringLiteral("network error %1").arg(int(reply->error()));
    else if (status < 200 || status >= 300)
        failure = QStringLiteral("HTTP status %1").arg(status);
    else {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && !reply->hasRawHeader("Content-Encoding") && length.toLongLong() != mBytesWritten)
            failure = QStringLiteral("%1 of %2 bytes arrived").arg(mBytesWritten).arg(length.toLongLong());
        else if (!commitFile())
            failure = QStringLiteral("the local file could not be completed");
    }
    // An unfinished file is discarded; the previous content of the path stays.
    discardFile();
    mBuffer.clear();

    if (!failure.isEmpty()) {
        qWarning().noquote() << "HttpDownloadManager:" << QFileInfo(mLocalSavePath).fileName() << failure;
        // Network errors were reported by onError already.
        if (reply->error() == QNetworkReply::NoError)
            emit signalDownloadError();
        emit signalReplyFinished(status, mBytesTotal);
        // The job stops at this file; the reply is held until stopHttpFile.
        return;
    }

    const int job = mJob;
    QPointer<HttpDownloadManager> self(this);
    emit signalReplyFinished(status, mBytesTotal);
    if (!self || job != mJob)
        return;
    releaseReply();
    ++mCurrentIndex;
    if (mCurrentIndex < mFileCount)
        downLoadFile(mObjPathList.at(mCurrentIndex), mLocalPathList.at(mCurrentIndex));
}

bool HttpDownloadManager::pastExpectedSize()
{
    // What the file has and what waits in the reply; a shorter announced length bounds it too.
    const QVariant length = mReply->header(QNetworkRequest::ContentLengthHeader);
    qint64 bound = mExpectedSize;
    if (length.isValid() && !mReply->hasRawHeader("Content-Encoding") && length.toLongLong() >= 0 &&
        (bound < 0 || length.toLongLong() < bound))
        bound = length.toLongLong();
    const bool announcedMore = mExpectedSize >= 0 && length.isValid() && length.toLongLong() > mExpectedSize;
    if (bound < 0 || (!announcedMore && mBytesWritten + mReply->bytesAvailable() <= bound))
        return false;
    mTooLong = true;
    mReply->abort();
    return true;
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

void HttpDownloadManager::onError(QNetworkReply::NetworkError code)
{
    Q_UNUSED(code)
    qDebug().noquote() << "HttpDownloadManager::onError"
                       << QStringLiteral("__________") + (mReply ? mReply->errorString() : QString());
    emit signalDownloadError();
}

void HttpDownloadManager::releaseReply()
{
    if (!mReply)
        return;
    QNetworkReply *reply = mReply;
    mReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void HttpDownloadManager::stopHttpFile()
{
    ++mJob;
    releaseReply();
    discardFile();
}
