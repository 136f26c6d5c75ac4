#include "OssClient.h"

#include "LocalServiceCheck.h"
#include "OssXmlAnswer.h"
#include "UploadSource.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryFile>

#include <atomic>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>

namespace {

std::atomic<bool> s_transfersStopped{false};

// libcurl asks at least once a second, also while nothing moves.
int stopWhenAsked(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return s_transfersStopped.load() ? 1 : 0;
}

QByteArray xmlEscape(const QByteArray &s)
{
    QByteArray out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

struct OssClient::Request
{
    QByteArray verb = "GET";
    QString bucket;
    QString key;
    QByteArray subResources; // signed query, names in sorted order
    QByteArray unsignedQuery;
    Headers headers;

    // Body to send: memory or a range of a file.
    QByteArray memoryBody;
    QFile *fileBody = nullptr;
    qint64 bodyLength = 0;
    qint64 bodySent = 0;

    // Where a successful answer's body goes (null: into the outcome), and how much it takes.
    QIODevice *sink = nullptr;
    qint64 maxSinkBytes = 0;
    bool sinkFailed = false;
    bool tooLarge = false; // ended for the size of its answer

    OssOutcome outcome;
    qint64 received = 0;
    bool statusKnown = false;
    bool success = false;
    CURL *curl = nullptr;
    // A request of the key proof itself.
    bool keyProof = false;
    // Why it was not sent (the service it reached is not this user's).
    QString refusal;
};

static size_t readBody(char *buffer, size_t size, size_t count, void *userData)
{
    auto *r = static_cast<OssClient::Request *>(userData);
    const qint64 want = qMin<qint64>(qint64(size * count), r->bodyLength - r->bodySent);
    if (want <= 0)
        return 0;
    qint64 got = 0;
    if (r->fileBody) {
        got = r->fileBody->read(buffer, want);
        if (got <= 0)
            return CURL_READFUNC_ABORT; // the file shrank or cannot be read
    } else {
        memcpy(buffer, r->memoryBody.constData() + r->bodySent, size_t(want));
        got = want;
    }
    r->bodySent += got;
    return size_t(got);
}

static size_t writeBody(char *data, size_t size, size_t count, void *userData)
{
    auto *r = static_cast<OssClient::Request *>(userData);
    const size_t n = size * count;
    if (!r->statusKnown) {
        long status = 0;
        curl_easy_getinfo(r->curl, CURLINFO_RESPONSE_CODE, &status);
        r->success = status >= 200 && status < 300;
        r->statusKnown = true;
    }
    // A short count ends the transfer: past a bound nothing more is taken.
    if (r->success && r->sink) {
        if (r->received + qint64(n) > r->maxSinkBytes) {
            r->tooLarge = true;
            return 0;
        }
        if (r->sink->write(data, qint64(n)) != qint64(n)) {
            r->sinkFailed = true;
            return 0;
        }
    } else {
        if (qint64(r->outcome.body.size()) + qint64(n) > OssClient::kMaxAnswerBytes) {
            r->tooLarge = true;
            return 0;
        }
        r->outcome.body.append(data, int(n));
    }
    r->received += qint64(n);
    return n;
}

static size_t readHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *r = static_cast<OssClient::Request *>(userData);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, int(n)).trimmed();
    const int colon = line.indexOf(':');
    if (line.startsWith("HTTP/")) {
        // A new answer (after an interim 100 Continue) starts over.
        r->outcome.requestId.clear();
        r->outcome.etag.clear();
    } else if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "x-oss-request-id")
            r->outcome.requestId = QString::fromLatin1(value);
        else if (name == "etag")
            r->outcome.etag = value;
    }
    return n;
}

OssClient::OssClient(const OssEndpoint &endpoint, const QString &keyId, const QString &keySecret,
                     const OssTransferOptions &options)
    : m_endpoint(endpoint)
    , m_keyId(keyId)
    , m_keySecret(keySecret)
    , m_signer(keyId, keySecret)
    , m_options(options)
{
    globalInit();
    m_curl = curl_easy_init();
}

OssClient::~OssClient()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

const char OssClient::kStoppedMessage[] = "stopped: the program is ending";

void OssClient::setTransfersStopped(bool stopped)
{
    s_transfersStopped.store(stopped);
}

bool OssClient::transfersStopped()
{
    return s_transfersStopped.load();
}

void OssClient::globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray OssClient::contentTypeFor(const QString &name)
{
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "image/jpeg";
    if (ext == QLatin1String("png"))
        return "image/png";
    if (ext == QLatin1String("xml"))
        return "application/xml";
    if (ext == QLatin1String("mp4"))
        return "video/mp4";
    if (ext == QLatin1String("zip"))
        return "application/zip";
    return "application/octet-stream";
}

OssOutcome OssClient::perform(Request &r)
{
    if (!m_curl)
        return OssOutcome::failure(QStringLiteral("ClientError"), QStringLiteral("the transfer library did not start"));
    if (!m_endpoint.isValid())
        return OssOutcome::failure(QStringLiteral("ClientError"), QStringLiteral("the storage endpoint is not valid"));
    if (transfersStopped())
        return OssOutcome::failure(QStringLiteral("ClientError"), QString::fromLatin1(kStoppedMessage));
    QString why;
    if (!r.keyProof && !proveKey(r.bucket, &why))
        return OssOutcome::failure(QStringLiteral("ClientError"), QStringLiteral("not sent: ") + why);

    // A file body is read from where the file stands now (and from there again on a second try).
    const qint64 bodyStart = r.fileBody ? r.fileBody->pos() : 0;
    char errorText[CURL_ERROR_SIZE] = {0};
    CURLcode rc = CURLcode(transfer(r, false, errorText));
    CURL *c = m_curl;
    // The service closes a connection kept idle for a while, and a request can cross the close:
    // sent on a kept connection, it ends before a byte of an answer came (libcurl sends one
    // without a body once more itself, but cannot send a body again: SEND_FAIL_REWIND). It goes
    // once more, on a new connection.
    long connects = -1;
    long headerBytes = -1;
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
    curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &headerBytes);
    const bool keptConnectionDied = rc == CURLE_SEND_FAIL_REWIND || (rc == CURLE_SEND_ERROR && connects == 0);
    const bool unanswered = headerBytes == 0 && r.received == 0;
    if (keptConnectionDied && unanswered && !transfersStopped() && (!r.fileBody || r.fileBody->seek(bodyStart))) {
        r.bodySent = 0;
        r.outcome = OssOutcome();
        r.statusKnown = false;
        r.success = false;
        errorText[0] = 0;
        rc = CURLcode(transfer(r, true, errorText));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

    OssOutcome &o = r.outcome;
    o.httpStatus = status;
    if (rc != CURLE_OK) {
        o.success = false;
        o.code = QStringLiteral("ClientError:%1").arg(int(rc));
        if (!r.refusal.isEmpty())
            o.message = QStringLiteral("not sent: ") + r.refusal;
        else if (rc == CURLE_ABORTED_BY_CALLBACK)
            o.message = QString::fromLatin1(kStoppedMessage);
        else if (r.sinkFailed)
            o.message = QStringLiteral("the local file could not be written");
        else if (r.tooLarge && r.sink && r.success)
            o.message =
                QStringLiteral("the object is larger than %1 bytes, the most a download takes").arg(r.maxSinkBytes);
        else if (r.tooLarge)
            o.message = QStringLiteral("the answer is larger than %1 bytes").arg(kMaxAnswerBytes);
        else
            o.message = QString::fromUtf8(curl_easy_strerror(rc)) +
                        (errorText[0] ? QStringLiteral(": ") + QString::fromUtf8(errorText) : QString());
        return o;
    }
    if (status >= 200 && status < 300) {
        o.success = true;
        o.contentLength = r.sink ? r.received : r.bodyLength;
        return o;
    }
    o.success = false;
    OssXmlAnswer::readError(o.body, &o);
    if (o.code.isEmpty())
        o.code = QStringLiteral("ServerError:%1").arg(status);
    if (o.message.isEmpty())
        o.message = QStringLiteral("HTTP status %1").arg(status);
    return o;
}

int OssClient::transfer(Request &r, bool fresh, char *errorText)
{
    CURL *c = m_curl;
    curl_easy_reset(c);
    r.curl = c;

    Headers signedHeaders = r.headers;
    signedHeaders.append(qMakePair(QByteArray("Date"), OssSigner::httpDate()));
    const QByteArray auth = m_signer.authorization(r.verb, signedHeaders, r.bucket, r.key, r.subResources);

    curl_slist *list = nullptr;
    bool hasType = false;
    for (const auto &h : signedHeaders) {
        hasType = hasType || h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        list = curl_slist_append(list, (h.first + ": " + h.second).constData());
    }
    if (!hasType)
        list = curl_slist_append(list, "Content-Type:"); // none sent, none signed
    list = curl_slist_append(list, ("Authorization: " + auth).constData());
    list = curl_slist_append(list, "Expect:");

    QByteArray query = r.subResources;
    if (!r.unsignedQuery.isEmpty())
        query += (query.isEmpty() ? "" : "&") + r.unsignedQuery;
    const QByteArray url = m_endpoint.url(r.bucket, r.key, query);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, OssTransferOptions::kStallFloorBytesPerSec);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_options.stallTimeoutSec));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Bytes reach the callbacks as they came: nothing is inflated past the bounds.
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &LocalServiceCheck::beforeSending);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &r.refusal);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, stopWhenAsked);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const bool hasBody = r.fileBody || !r.memoryBody.isEmpty();
    if (!r.fileBody)
        r.bodyLength = r.memoryBody.size();
    if (r.verb == "PUT") {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(r.bodyLength));
    } else if (r.verb == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.bodyLength));
    } else if (r.verb != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.verb.constData());
    }
    if (hasBody || r.verb == "PUT" || r.verb == "POST") {
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(c, CURLOPT_READDATA, &r);
    }

    if (fresh)
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);

    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(list);
    return rc;
}

bool OssClient::proveKey(const QString &bucket, QString *why)
{
    const int port = m_endpoint.port() > 0 ? m_endpoint.port()
                                           : (m_endpoint.scheme() == QLatin1String("http") ? 80 : 443);
    const LocalServiceCheck::Finding listener = LocalServiceCheck::ofHost(m_endpoint.host(), port);
    // Another machine's is reached over https with its certificate checked; where nothing
    // listens nothing is sent (and what listens by the time of sending is looked at then).
    if (listener.verdict != LocalServiceCheck::Proven) {
        if (LocalServiceCheck::allow(listener))
            return true;
        *why = listener.why();
        return false;
    }
    // Proven once for each listening socket and key.
    static QMutex provenMutex;
    static QSet<QByteArray> proven;
    const QByteArray known = listener.service.toUtf8() + ' ' + QByteArray::number(listener.socket) + ' ' +
                             QCryptographicHash::hash((m_keyId + QLatin1Char('\n') + m_keySecret).toUtf8(),
                                                      QCryptographicHash::Sha256)
                                 .toHex();
    {
        QMutexLocker lock(&provenMutex);
        if (proven.contains(known))
            return true;
    }
    // A missing object asked for with the key (the storage says there is none: 404) and with
    // another secret (it refuses: 403), in either order.
    const QString missing =
        QStringLiteral(".key-check-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QString wrongSecret = QString::number(QRandomGenerator::global()->generate64(), 16) +
                                QString::number(QRandomGenerator::global()->generate64(), 16);
    OssClient stranger(m_endpoint, m_keyId, wrongSecret, m_options);
    auto ask = [&](OssClient &client) {
        Request r;
        r.keyProof = true;
        r.bucket = bucket.isEmpty() ? QStringLiteral("brasko") : bucket;
        r.key = missing;
        return client.perform(r);
    };
    const bool wrongFirst = QRandomGenerator::global()->bounded(2) == 1;
    const OssOutcome first = ask(wrongFirst ? stranger : *this);
    const OssOutcome second = ask(wrongFirst ? *this : stranger);
    const OssOutcome &withKey = wrongFirst ? second : first;
    const OssOutcome &withOther = wrongFirst ? first : second;
    if (withKey.httpStatus == 404 && withOther.httpStatus == 403) {
        QMutexLocker lock(&provenMutex);
        proven.insert(known);
        return true;
    }
    *why = QStringLiteral("the storage on %1 does not prove the key of the deployment settings (it answered %2 to the "
                          "key and %3 to another)")
               .arg(listener.service)
               .arg(withKey.httpStatus)
               .arg(withOther.httpStatus);
    LocalServiceCheck::report(listener.service, *why);
    return false;
}

OssOutcome OssClient::getObjectToFile(const QString &bucket, const QString &key, const QString &localPath)
{
    // A temporary file beside the target, renamed over it only after a complete transfer.
    QTemporaryFile file(localPath + QStringLiteral(".XXXXXX.download"));
    if (!file.open())
        return OssOutcome::failure(QStringLiteral("ClientError"),
                                   QStringLiteral("the local file cannot be created: %1").arg(file.errorString()));
    Request r;
    r.bucket = bucket;
    r.key = key;
    r.sink = &file;
    r.maxSinkBytes = m_options.maxObjectBytes;
    OssOutcome o = perform(r);
    if (!o.success)
        return o; // the temporary file goes with its object
    file.close();
    if (file.error() != QFileDevice::NoError ||
        std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(localPath).constData()) != 0) {
        o.success = false;
        o.code = QStringLiteral("ClientError");
        o.message = QStringLiteral("the local file could not be written");
        return o;
    }
    file.setAutoRemove(false);
    // The user's alone, as everything the program keeps.
    QFile::setPermissions(localPath, QFile::ReadOwner | QFile::WriteOwner);
    return o;
}

OssOutcome OssClient::putObjectFromFile(const QString &bucket, const QString &key, const QString &localPath,
                                        const Headers &extraHeaders)
{
    QFile file(localPath);
    QString why;
    if (!UploadSource::open(file, &why))
        return OssOutcome::failure(QStringLiteral("ClientError"),
                                   QStringLiteral("the local file is not sent: %1").arg(why));
    Request r;
    r.verb = "PUT";
    r.bucket = bucket;
    r.key = key;
    r.headers = extraHeaders;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentTypeFor(localPath))));
    r.fileBody = &file;
    r.bodyLength = file.size();
    return perform(r);
}

OssOutcome OssClient::deleteObject(const QString &bucket, const QString &key)
{
    Request r;
    r.verb = "DELETE";
    r.bucket = bucket;
    r.key = key;
    return perform(r);
}

OssOutcome OssClient::initiateMultipartUpload(const QString &bucket, const QString &key, const Headers &extraHeaders,
                                              QString *uploadId)
{
    Request r;
    r.verb = "POST";
    r.bucket = bucket;
    r.key = key;
    r.subResources = "uploads";
    r.headers = extraHeaders;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentTypeFor(key))));
    OssOutcome o = perform(r);
    if (!o.success)
        return o;
    *uploadId = OssXmlAnswer::uploadId(o.body);
    if (uploadId->isEmpty()) {
        o.success = false;
        o.code = QStringLiteral("ClientError");
        o.message = QStringLiteral("the service answered without an upload id");
    }
    return o;
}

OssOutcome OssClient::uploadPart(const QString &bucket, const QString &key, const QString &uploadId, int partNumber,
                                 const QString &localPath, qint64 offset, qint64 size)
{
    QFile file(localPath);
    QString why;
    if (!UploadSource::open(file, &why))
        return OssOutcome::failure(QStringLiteral("ClientError"),
                                   QStringLiteral("the local file is not sent: %1").arg(why));
    if (!file.seek(offset))
        return OssOutcome::failure(QStringLiteral("ClientError"),
                                   QStringLiteral("the local file cannot be read: %1").arg(file.errorString()));
    Request r;
    r.verb = "PUT";
    r.bucket = bucket;
    r.key = key;
    r.subResources = "partNumber=" + QByteArray::number(partNumber) + "&uploadId=" + uploadId.toUtf8();
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    r.fileBody = &file;
    r.bodyLength = size;
    OssOutcome o = perform(r);
    if (o.success && o.etag.isEmpty()) {
        o.success = false;
        o.code = QStringLiteral("ClientError");
        o.message = QStringLiteral("the service answered without an ETag");
    }
    return o;
}

OssOutcome OssClient::listParts(const QString &bucket, const QString &key, const QString &uploadId,
                                QList<OssPart> *parts)
{
    parts->clear();
    int marker = 0;
    for (;;) {
        Request r;
        r.bucket = bucket;
        r.key = key;
        r.subResources = "uploadId=" + uploadId.toUtf8();
        // The paging parameter is not a signed sub-resource.
        if (marker > 0)
            r.unsignedQuery = "part-number-marker=" + QByteArray::number(marker);
        OssOutcome o = perform(r);
        if (!o.success)
            return o;
        int next = 0;
        if (!OssXmlAnswer::readPartList(o.body, parts, &next)) {
            o.success = false;
            o.code = QStringLiteral("ClientError");
            o.message = QStringLiteral("the part list could not be read");
            return o;
        }
        if (next <= marker)
            return o;
        marker = next;
    }
}

OssOutcome OssClient::completeMultipartUpload(const QString &bucket, const QString &key, const QString &uploadId,
                                              const QList<OssPart> &parts)
{
    QByteArray xml = "<CompleteMultipartUpload>";
    for (const OssPart &p : parts)
        xml += "<Part><PartNumber>" + QByteArray::number(p.number) + "</PartNumber><ETag>" + xmlEscape(p.etag) +
               "</ETag></Part>";
    xml += "</CompleteMultipartUpload>";
    Request r;
    r.verb = "POST";
    r.bucket = bucket;
    r.key = key;
    r.subResources = "uploadId=" + uploadId.toUtf8();
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
    r.memoryBody = xml;
    return perform(r);
}

OssOutcome OssClient::abortMultipartUpload(const QString &bucket, const QString &key, const QString &uploadId)
{
    Request r;
    r.verb = "DELETE";
    r.bucket = bucket;
    r.key = key;
    r.subResources = "uploadId=" + uploadId.toUtf8();
    return perform(r);
}
