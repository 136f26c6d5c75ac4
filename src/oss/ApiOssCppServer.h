#pragma once

#include <QObject>
#include <QString>

struct OssOutcome;

// Moves files between the local disk and the cloud object storage named by the
// deployment settings. Stateless: build it on the stack in the transferring
// (worker) thread; every call blocks until its transfer ends and writes the
// "oss msg" block to the daily log. The access key secret never reaches the log.
class ApiOssCppServer : public QObject
{
    Q_OBJECT
public:
    explicit ApiOssCppServer(QObject *parent = nullptr);

    // Downloads from the default bucket; the local file is replaced only after
    // the whole object arrived.
    bool GetObjectToFile(QString localFilePath, QString objectKey);
    bool UpLoadFileToOSS(QString localFilePath, QString objectKey, QString bucketName);
    bool ResumableUploadObject(QString localFilePath, QString objectKey, QString bucketName);

    static QString ossBucketName(); // "brasko", the bucket downloads read from

    // Transfer limits; tests make them small.
    static void setResumablePartSize(qint64 bytes);
    static qint64 resumablePartSize();
    static void setStallTimeoutSec(int seconds);
    // The largest object a download takes (OssTransferOptions::maxObjectBytes when not set).
    static void setMaxDownloadBytes(qint64 bytes);

private:
    static void logOutcome(const QString &firstLine, const OssOutcome &outcome);
};
