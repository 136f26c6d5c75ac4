#include "DownloadBoardPageThread.h"

#include "AnswerBuffer.h"
#include "AtomicFile.h"
#include "BoardFolders.h"
#include "BoardPageSnapshot.h"
#include "Logger.h"
#include "NetworkAccess.h"
#include "ReplyTimeout.h"
#include "WriteLeftovers.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QMetaEnum>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

DownloadBoardPageThread::DownloadBoardPageThread(QObject *parent)
    : QThread(parent)
{}

void DownloadBoardPageThread::run()
{
    for (int i = 0; i < m_boardInfoList.size() && !stopping(); ++i) {
        if (!downloadPage(m_boardInfoList[i], localFolderOf(m_boardInfoList, i)))
            break;
    }
    if (m_refusal == CloudDayAllowance::Fits) {
        if (isInterruptionRequested())
            Logger::s_add(QStringLiteral("cloud day %1: download stopped").arg(m_boardInfoList.value(0).time.left(8)));
        return;
    }
    QString why;
    switch (m_refusal) {
    case CloudDayAllowance::DayFiles:
        why = QStringLiteral("more files than the day's %1").arg(m_allowance.maxFiles());
        break;
    case CloudDayAllowance::DayBytes:
        why = QStringLiteral("more bytes than the day's %1").arg(m_allowance.maxBytes());
        break;
    default:
        why = QStringLiteral("%1 in %2").arg(m_diskFailure.logText(), m_diskFailure.folder());
        break;
    }
    const int written = m_written.size();
    removeWritten();
    // Nothing of the day opens: its files are gone.
    for (MyBoardInfo &info : m_boardInfoList)
        info.localImgPath.clear();
    Logger::s_add(QStringLiteral("cloud day %1 stopped: %2; the %3 files it wrote removed")
                      .arg(m_boardInfoList.value(0).time.left(8), why)
                      .arg(written));
}

bool DownloadBoardPageThread::refuse(CloudDayAllowance::Refusal refusal, const WriteFailure &disk)
{
    if (m_refusal == CloudDayAllowance::Fits) {
        m_refusal = refusal;
        m_diskFailure = disk;
    }
    return false;
}

void DownloadBoardPageThread::removeWritten()
{
    QStringList folders;
    for (const QString &path : qAsConst(m_written)) {
        QFile::remove(path);
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    m_written.clear();
    // The sub-folder of a page named as another (localFolderOf) goes when nothing else is in it.
    for (const QString &folder : qAsConst(folders)) {
        if (QFileInfo(folder).fileName() != QLatin1String("MyBlackBoard"))
            QDir().rmdir(folder);
    }
}

QString DownloadBoardPageThread::localFolderOf(const QList<MyBoardInfo> &list, int index)
{
    if (index < 0 || index >= list.size())
        return QString();
    const MyBoardInfo &info = list.at(index);
    const QDateTime time = QDateTime::fromString(info.time, QStringLiteral("yyyyMMddhhmmss"));
    if (!time.isValid())
        return QString();
    const QDir dir = BoardFolders::getMyBlackBoardDirByDate(time.date());
    const QString name = BoardFolders::pageFileNameOf(info.xmlPath);
    for (int i = 0; i < index; ++i) {
        const MyBoardInfo &earlier = list.at(i);
        if (BoardFolders::pageFileNameOf(earlier.xmlPath) == name && earlier.time.left(8) == info.time.left(8)) {
            const QString sub = dir.filePath(QString::number(info.id));
            QDir().mkpath(sub);
            return sub;
        }
    }
    return dir.path();
}

bool DownloadBoardPageThread::downloadPage(MyBoardInfo &info, const QString &folder)
{
    const QDateTime time = QDateTime::fromString(info.time, QStringLiteral("yyyyMMddhhmmss"));
    // The addresses' last parts name the local files: only the page file names of one page.
    const QString imageName = BoardFolders::pageFileNameOf(info.imgPath);
    const QString stateName = BoardFolders::pageFileNameOf(info.xmlPath);
    if (!time.isValid() || folder.isEmpty() || !imageName.endsWith(QLatin1String(".jpg")) ||
        !stateName.endsWith(QLatin1String(".xml")) || imageName.chopped(4) != stateName.chopped(4)) {
        Logger::s_add(QStringLiteral("cloud page %1 refused: not a page's files").arg(info.id));
        return true;
    }
    const QDir dir(folder);
    const QString imagePath = dir.filePath(imageName);
    const QString statePath = dir.filePath(stateName);
    // Downloads of this page's files run one at a time (also those of other threads): what one
    // cut short by a kill left beside them can go.
    const QSharedPointer<QMutex> pageLock = BoardPageSnapshot::saveMutexFor(imagePath);
    QMutexLocker locker(pageLock.data());
    const bool imageOk = downloadFile(info.imgPath, imagePath);
    if (stopping())
        return false;
    const bool stateOk = downloadFile(info.xmlPath, statePath);
    if (stopping())
        return false;
    if (!imageOk || !stateOk)
        return true;
    // The inserted pictures lie beside the state file, locally as in the cloud. A page
    // whose picture is missing still opens, without that picture. A page naming more than
    // the day has left stops the day before any of them is asked for.
    const QStringList names = BoardFolders::pictureCopyNames(statePath);
    const CloudDayAllowance::Refusal count = m_allowance.admitFiles(names.size());
    if (count != CloudDayAllowance::Fits) {
        Logger::s_add(QStringLiteral("cloud page %1 names %2 pictures: more than the day has left")
                          .arg(info.id)
                          .arg(names.size()));
        return refuse(count, WriteFailure());
    }
    for (const QString &name : names) {
        downloadFile(BoardFolders::keyBeside(info.xmlPath, name), dir.filePath(name));
        if (stopping())
            return false;
    }
    info.localImgPath = imagePath;
    info.localXmlPath = statePath;
    return true;
}

bool DownloadBoardPageThread::downloadFile(const QString &url, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    auto failed = [&name](const QString &why) {
        Logger::s_add(QStringLiteral("download cloud page file %1 failed: %2").arg(name, why));
        return false;
    };
    if (stopping())
        return false;
    const CloudDayAllowance::Refusal count = m_allowance.admitFiles(1);
    if (count != CloudDayAllowance::Fits) {
        failed(QStringLiteral("more files than the day's %1").arg(m_allowance.maxFiles()));
        return refuse(count, WriteFailure());
    }
    for (const QString &leftover : WriteLeftovers::remove(path))
        Logger::s_add(QStringLiteral("removed %1, left by an interrupted write").arg(leftover));
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return failed(QStringLiteral("not a web address"));

    // Made in the calling (worker) thread for this one request; never the program's own.
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = NetworkAccess::get(&manager, request, maxFileSize);
    ReplyTimeout::watch(reply, m_timeoutMs);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A stop drops the answer waited for.
    QTimer stopWatch;
    stopWatch.setInterval(50);
    connect(&stopWatch, &QTimer::timeout, reply, [this, reply] {
        if (isInterruptionRequested())
            reply->abort();
    });
    stopWatch.start();
    if (!reply->isFinished())
        loop.exec();
    if (isInterruptionRequested())
        return false;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ReplyTimeout::timedOut(reply))
        return failed(QStringLiteral("time-out"));
    if (!AnswerBuffer::refusal(reply).isEmpty())
        return failed(AnswerBuffer::refusal(reply));
    if (status < 200 || status > 299)
        return failed(QStringLiteral("HTTP status %1").arg(status));
    if (reply->error() != QNetworkReply::NoError)
        return failed(QStringLiteral("network error %1 (%2)")
                          .arg(QString::fromLatin1(
                              QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())))
                          .arg(int(reply->error())));
    const QByteArray body = AnswerBuffer::take(reply);
    if (body.isEmpty())
        return failed(QStringLiteral("empty answer"));
    // Counted before it is written; nothing is written once the day stops.
    WriteFailure disk;
    const CloudDayAllowance::Refusal fit = m_allowance.admit(path, body.size(), &disk);
    if (fit == CloudDayAllowance::DayBytes)
        failed(QStringLiteral("more bytes than the day's %1").arg(m_allowance.maxBytes()));
    else if (fit == CloudDayAllowance::Disk)
        failed(disk.logText());
    if (fit != CloudDayAllowance::Fits)
        return refuse(fit, disk);
    if (stopping())
        return false;
    QString error;
    int errorNumber = 0;
    if (!AtomicFile::write(path, body, &error, &errorNumber)) {
        const WriteFailure failure = WriteFailure::of(errorNumber, path, body.size());
        // The writer's own words where the system gave none.
        const bool untold = failure.cause() == WriteFailure::Other && failure.systemText().isEmpty();
        failed(untold ? QStringLiteral("write failed: %1").arg(error) : failure.logText());
        // What fails for the disk fails for the rest of the day as well.
        if (failure.cause() != WriteFailure::Other)
            refuse(CloudDayAllowance::Disk, failure);
        return false;
    }
    m_allowance.take(body.size());
    m_written.append(path);
    return true;
}
