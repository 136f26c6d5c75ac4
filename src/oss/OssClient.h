#pragma once

#include "OssEndpoint.h"
#include "OssOutcome.h"
#include "OssSigner.h"

#include <QList>
#include <QString>

class QFile;
typedef void CURL;

// One finished part of a multipart upload.
struct OssPart
{
    int number = 0;
    QByteArray etag;
    qint64 size = 0;
};

// Limits of every transfer: the connection must be made within connectTimeoutMs; a transfer
// that moves less than kStallFloorBytesPerSec a second for stallTimeoutSec seconds is ended
// (an answer that trickles in never holds a transfer for good); a download ends once it wrote
// more than maxObjectBytes.
struct OssTransferOptions
{
    static constexpr long kStallFloorBytesPerSec = 1024;
    int connectTimeoutMs = 10000;
    int stallTimeoutSec = 60;
    qint64 maxObjectBytes = qint64(1) << 30;
};

// A client of the OSS REST protocol over libcurl. Each call blocks until its
// request ends. One client belongs to one thread at a time; different threads
// use their own clients (connections are kept between the calls of one client).
// Answers are never inflated: the bounds count the bytes as they come. A storage on this
// machine is sent nothing unless this user's program listens there (LocalServiceCheck, looked
// at between connecting and sending) and it proves the key: it accepts a request signed with
// it and refuses one signed with another (proven once per listening socket and key). An answer kept in
// memory (XML) ends the transfer once it passes kMaxAnswerBytes; a download once it passes
// the options' maxObjectBytes. Uploads read only what UploadSource allows. A request that a kept
// connection loses before any answer came (the service closed the connection just then) goes
// once more, on a new connection.
class OssClient
{
public:
    using Headers = OssSigner::Headers;

    OssClient(const OssEndpoint &endpoint, const QString &keyId, const QString &keySecret,
              const OssTransferOptions &options = OssTransferOptions());
    ~OssClient();
    OssClient(const OssClient &) = delete;
    OssClient &operator=(const OssClient &) = delete;

    static constexpr int kMaxAnswerBytes = 1 << 20;

    // Process-wide libcurl set-up, done once and kept for the life of the process.
    static void globalInit();

    // At the program's end: every transfer under way ends within a second and none starts,
    // each failing with kStoppedMessage; false lets them run again.
    static void setTransfersStopped(bool stopped);
    static bool transfersStopped();
    static const char kStoppedMessage[];

    // Downloads into a temporary file beside localPath and renames it over
    // localPath only after the whole object arrived; a failure leaves localPath as it was.
    OssOutcome getObjectToFile(const QString &bucket, const QString &key, const QString &localPath);
    OssOutcome putObjectFromFile(const QString &bucket, const QString &key, const QString &localPath,
                                 const Headers &extraHeaders = Headers());
    OssOutcome deleteObject(const QString &bucket, const QString &key);

    OssOutcome initiateMultipartUpload(const QString &bucket, const QString &key, const Headers &extraHeaders,
                                       QString *uploadId);
    // Sends bytes [offset, offset + size) of the file, read from the file as they go out.
    OssOutcome uploadPart(const QString &bucket, const QString &key, const QString &uploadId, int partNumber,
                          const QString &localPath, qint64 offset, qint64 size);
    OssOutcome listParts(const QString &bucket, const QString &key, const QString &uploadId, QList<OssPart> *parts);
    OssOutcome completeMultipartUpload(const QString &bucket, const QString &key, const QString &uploadId,
                                       const QList<OssPart> &parts);
    OssOutcome abortMultipartUpload(const QString &bucket, const QString &key, const QString &uploadId);

    // Content-Type sent with an uploaded file, chosen by the file name's extension.
    static QByteArray contentTypeFor(const QString &name);

    struct Request; // one request's state, shared with the transfer callbacks

private:
    OssOutcome perform(Request &r);
    // One attempt at r (on a new connection when fresh); errorText takes libcurl's words.
    int transfer(Request &r, bool fresh, char *errorText);
    // The storage proves the key, when it is on this machine; false with *why otherwise.
    bool proveKey(const QString &bucket, QString *why);

    OssEndpoint m_endpoint;
    QString m_keyId;
    QString m_keySecret;
    OssSigner m_signer;
    OssTransferOptions m_options;
    CURL *m_curl = nullptr;
};
