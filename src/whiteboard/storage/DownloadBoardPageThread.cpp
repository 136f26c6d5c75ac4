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
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

DownloadBoardPageThread::DownloadBoardPageThread(QObject *parent)
    : QThread(parent)
{}

void DownloadBoardPageThread::run()
{
    for (int i = 0; i < m_boardInfoList.size(); ++i)
        downloadPage(m_boardInfoList[i], localFolderOf(m_boardInfoList, i));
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

void DownloadBoardPageThread::downloadPage(MyBoardInfo &info, const QString &folder)
{
    const QDateTime time = QDateTime::fromString(info.time, QStringLiteral("yyyyMMddhhmmss"));
    // The addresses' last parts name the local files: only the page file names of one page.
    const QString imageName = BoardFolders::pageFileNameOf(info.imgPath);
    const QString stateName = BoardFolders::pageFileNameOf(info.xmlPath);
    if (!time.isValid() || folder.isEmpty() || !imageName.endsWith(QLatin1String(".jpg")) ||
        !stateName.endsWith(QLatin1String(".xml")) || imageName.chopped(4) != stateName.chopped(4)) {
        Logger::s_add(QStringLiteral("cloud page %1 refused: not a page's files").arg(info.id));
        return;
    }
    const QDir dir(folder);
    const QString imagePath = dir.filePath(imageName);
    const QString statePath = dir.filePath(stateName);
    // Downloads of this page's files run one at a time (also those of other threads): what one
    // cut short by a kill left beside them can go.
    const QSharedPointer<QMutex> pageLock = BoardPageSnapshot::saveMutexFor(imagePath);
    QMutexLocker locker(pageLock.data());
    const bool imageOk = downloadFile(info.imgPath, imagePath);
    const bool stateOk = downloadFile(info.xmlPath, statePath);
    if (!imageOk || !stateOk)
        return;
    // The inserted pictures lie beside the state file, locally as in the cloud. A page
    // whose picture is missing still opens, without that picture.
    for (const QString &name : BoardFolders::pictureCopyNames(statePath))
        downloadFile(BoardFolders::keyBeside(info.xmlPath, name), dir.filePath(name));
    info.localImgPath = imagePath;
    info.localXmlPath = statePath;
}

bool DownloadBoardPageThread::downloadFile(const QString &url, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    auto failed = [&name](const QString &why) {
        Logger::s_add(QStringLiteral("download cloud page file %1 failed: %2").arg(name, why));
        return false;
    };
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
    if (!reply->isFinished())
        loop.exec();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ReplyTimeout::timedOut(reply))
        return failed(QStringLiteral("time-out"));
    if (!AnswerBuffer::refusal(reply).isEmpty())
        return failed(AnswerBuffer::refusal(reply));
    if (status < 200 || status > 299)
        return failed(QStringLiteral("HTTP status %1").arg(status));
    if (reply->error() != QNetworkReply::NoError)
        return failed(QStringLiteral("network error %1").arg(int(reply->error())));
    const QByteArray body = AnswerBuffer::take(reply);
    if (body.isEmpty())
        return failed(QStringLiteral("empty answer"));
    QString error;
    if (!AtomicFile::write(path, body, &error))
        return failed(error);
    return true;
}
