#include "OssResumableUpload.h"

#include "OssCheckpoint.h"
#include "UploadSource.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Limits of the service: every part but the last holds at least 100 KiB, and an upload has at most 10000 parts.
const qint64 kMinPartSize = 102400;
const qint64 kMaxParts = 10000;
} // namespace

OssResumableUpload::OssResumableUpload(const OssEndpoint &endpoint, const QString &keyId, const QString &keySecret,
                                       const OssResumableOptions &options)
    : m_endpoint(endpoint)
    , m_keyId(keyId)
    , m_keySecret(keySecret)
    , m_options(options)
{
    if (m_options.partSize <= 0)
        m_options.partSize = 104857600;
    m_options.partSize = qMax(m_options.partSize, kMinPartSize);
    if (m_options.threads <= 0)
        m_options.threads = 1;
}

OssOutcome OssResumableUpload::upload(const QString &bucket, const QString &key, const QString &localPath,
                                      const OssClient::Headers &extraHeaders)
{
    const QFileInfo info(localPath);
    QString why;
    if (!UploadSource::check(localPath, &why))
        return OssOutcome::failure(QStringLiteral("ClientError"),
                                   QStringLiteral("the local file is not sent: %1").arg(why));

    OssClient client(m_endpoint, m_keyId, m_keySecret, m_options.transfer);
    const qint64 partSize = qMax(m_options.partSize, (info.size() + kMaxParts - 1) / kMaxParts);
    if (info.size() <= partSize)
        return client.putObjectFromFile(bucket, key, localPath, extraHeaders);

    OssCheckpoint cp;
    cp.localPath = info.absoluteFilePath();
    cp.fileSize = info.size();
    cp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    cp.bucket = bucket;
    cp.key = key;
    cp.partSize = partSize;
    const QString cpPath = OssCheckpoint::pathFor(m_options.checkpointFolder, cp.localPath, bucket, key);

    OssOutcome o = prepare(client, cp, cpPath, extraHeaders);
    if (!o.success)
        return o;
    o = sendParts(cp, cpPath);
    if (!o.success)
        return o;

    o = client.completeMultipartUpload(bucket, key, cp.uploadId, cp.parts.values());
    if (o.success) {
        QFile::remove(cpPath);
        o.contentLength = cp.fileSize;
    } else if (o.code == QLatin1String("NoSuchUpload") || o.code == QLatin1String("InvalidPart")) {
        // The service no longer knows these parts: the next call starts over.
        QFile::remove(cpPath);
    }
    return o;
}

OssOutcome OssResumableUpload::prepare(OssClient &client, OssCheckpoint &cp, const QString &cpPath,
                                       const OssClient::Headers &extraHeaders)
{
    OssCheckpoint stored;
    if (stored.load(cpPath)) {
        if (stored.matches(cp)) {
            QList<OssPart> held;
            OssOutcome o = client.listParts(cp.bucket, cp.key, stored.uploadId, &held);
            if (o.success) {
                cp.uploadId = stored.uploadId;
                const qint64 count = (cp.fileSize + cp.partSize - 1) / cp.partSize;
                for (const OssPart &p : held) {
                    const qint64 expected = qMin(cp.partSize, cp.fileSize - (p.number - 1) * cp.partSize);
                    if (p.number >= 1 && p.number <= count && p.size == expected)
                        cp.parts.insert(p.number, p);
                }
                return o;
            }
            if (o.code != QLatin1String("NoSuchUpload"))
                return o; // keep the checkpoint for a later try
        } else {
            // The file changed since: its old parts are worthless.
            client.abortMultipartUpload(stored.bucket, stored.key, stored.uploadId);
        }
        QFile::remove(cpPath);
    }
    OssOutcome o = client.initiateMultipartUpload(cp.bucket, cp.key, extraHeaders, &cp.uploadId);
    if (!o.success)
        return o;
    QString error;
    if (!cp.save(cpPath, &error))
        return OssOutcome::failure(QStringLiteral("ClientError"),
                                   QStringLiteral("the upload checkpoint cannot be written: %1").arg(error));
    return o;
}

OssOutcome OssResumableUpload::sendParts(OssCheckpoint &cp, const QString &cpPath)
{
    const int count = int((cp.fileSize + cp.partSize - 1) / cp.partSize);
    std::vector<int> pending;
    for (int n = 1; n <= count; ++n) {
        if (!cp.parts.contains(n))
            pending.push_back(n);
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    OssOutcome failure;
    failure.success = true;

    auto worker = [&] {
        OssClient client(m_endpoint, m_keyId, m_keySecret, m_options.transfer);
        for (;;) {
            if (stop)
                return;
            const size_t i = next++;
            if (i >= pending.size())
                return;
            const int number = pending[i];
            const qint64 offset = qint64(number - 1) * cp.partSize;
            const qint64 size = qMin(cp.partSize, cp.fileSize - offset);
            const OssOutcome o = client.uploadPart(cp.bucket, cp.key, cp.uploadId, number, cp.localPath, offset, size);
            std::lock_guard<std::mutex> lock(mutex);
            if (!o.success) {
                if (failure.success)
                    failure = o;
                stop = true;
                return;
            }
            OssPart part;
            part.number = number;
            part.etag = o.etag;
            part.size = size;
            cp.parts.insert(number, part);
            cp.save(cpPath);
        }
    };
    std::vector<std::thread> threads;
    const size_t n = qMin<size_t>(size_t(m_options.threads), pending.size());
    for (size_t i = 0; i < n; ++i)
        threads.emplace_back(worker);
    for (auto &t : threads)
        t.join();
    return failure;
}
