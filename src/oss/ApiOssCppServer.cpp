#include "ApiOssCppServer.h"

#include "AppFolder.h"
#include "Deployment.h"
#include "Logger.h"
#include "OssClient.h"
#include "OssResumableUpload.h"

#include <QAtomicInteger>
#include <QDebug>

#include <utility>

namespace {
const qint64 kDefaultPartSize = 104857600;
QAtomicInteger<qint64> s_partSize(kDefaultPartSize);
QAtomicInt s_stallTimeoutSec(60);
QAtomicInteger<qint64> s_maxDownloadBytes(OssTransferOptions().maxObjectBytes);

const char *const kSeparator = "----------------------oss msg------------------------";

OssTransferOptions transferOptions()
{
    OssTransferOptions o;
    o.stallTimeoutSec = s_stallTimeoutSec.loadAcquire();
    o.maxObjectBytes = s_maxDownloadBytes.loadAcquire();
    return o;
}

OssClient::Headers uploadHeaders()
{
    return {qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment"))};
}
} // namespace

ApiOssCppServer::ApiOssCppServer(QObject *parent)
    : QObject(parent)
{}

QString ApiOssCppServer::ossBucketName()
{
    return QStringLiteral("brasko");
}

void ApiOssCppServer::setResumablePartSize(qint64 bytes)
{
    s_partSize.storeRelease(bytes > 0 ? bytes : kDefaultPartSize);
}

qint64 ApiOssCppServer::resumablePartSize()
{
    return s_partSize.loadAcquire();
}

void ApiOssCppServer::setStallTimeoutSec(int seconds)
{
    s_stallTimeoutSec.storeRelease(seconds > 0 ? seconds : 60);
}

void ApiOssCppServer::setMaxDownloadBytes(qint64 bytes)
{
    s_maxDownloadBytes.storeRelease(bytes > 0 ? bytes : OssTransferOptions().maxObjectBytes);
}

void ApiOssCppServer::logOutcome(const QString &firstLine, const OssOutcome &o)
{
    // Only what is known: a success has no code or message, a transfer that got no answer
    // no request id.
    QString report = firstLine;
    const std::pair<const char *, QString> fields[] = {{"code", o.success ? QString() : o.code},
                                                       {"message", o.success ? QString() : o.message},
                                                       {"requestId", o.requestId}};
    for (const auto &field : fields) {
        if (!field.second.isEmpty())
            report += QStringLiteral("%1 : %2 \n").arg(QLatin1String(field.first), field.second);
    }
    Logger::s_add(QLatin1String(kSeparator));
    Logger::s_add(report);
    Logger::s_add(QLatin1String(kSeparator));
}

bool ApiOssCppServer::GetObjectToFile(QString localFilePath, QString objectKey)
{
    OssClient client(OssEndpoint::parse(Deployment::ossEndpoint()), Deployment::ossAccessKeyId(),
                     Deployment::ossAccessKeySecret(), transferOptions());
    const OssOutcome o = client.getObjectToFile(ossBucketName(), objectKey, localFilePath);
    logOutcome(o.success ? QStringLiteral("GetObjectToFile success %1 \n").arg(o.contentLength)
                         : QStringLiteral("GetObjectToFile fail \n"),
               o);
    return o.success;
}

bool ApiOssCppServer::UpLoadFileToOSS(QString localFilePath, QString objectKey, QString bucketName)
{
    OssClient client(OssEndpoint::parse(Deployment::ossEndpoint()), Deployment::ossAccessKeyId(),
                     Deployment::ossAccessKeySecret(), transferOptions());
    const OssOutcome o = client.putObjectFromFile(bucketName, objectKey, localFilePath, uploadHeaders());
    if (o.success)
        qDebug() << "put object successed";
    logOutcome(o.success ? QStringLiteral("UpLoadFileToOSS successed \n") : QStringLiteral("UpLoadFileToOSS fail \n"),
               o);
    return o.success;
}

bool ApiOssCppServer::ResumableUploadObject(QString localFilePath, QString objectKey, QString bucketName)
{
    OssResumableOptions options;
    options.partSize = resumablePartSize();
    options.threads = 3;
    options.checkpointFolder = AppFolder::appDir().path();
    options.transfer = transferOptions();
    OssResumableUpload upload(OssEndpoint::parse(Deployment::ossEndpoint()), Deployment::ossAccessKeyId(),
                              Deployment::ossAccessKeySecret(), options);
    const OssOutcome o = upload.upload(bucketName, objectKey, localFilePath, uploadHeaders());
    logOutcome(o.success ? QStringLiteral("ResumableUploadObject successed \n")
                         : QStringLiteral("ResumableUploadObject fail \n"),
               o);
    return o.success;
}
