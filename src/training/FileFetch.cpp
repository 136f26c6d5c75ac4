#include "FileFetch.h"

#include "DetachedThreads.h"
#include "LocalServiceCheck.h"

#include <QMetaObject>
#include <QScopeGuard>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {
// What the body of an answer that is not a success may have before it is left unread.
const qint64 kMaxErrorBody = 64 * 1024;
} // namespace

struct FileFetch::Shared
{
    QByteArray url;
    int fd = -1;
    qint64 limit = -1;
    int stallMs = 0;

    std::atomic<bool> cancelled{false};
    std::mutex ownerMutex;
    FileFetch *owner = nullptr; // cleared (under ownerMutex) when the fetch is cancelled or gone

    // Worker thread only, until the end is posted.
    CURL *curl = nullptr;
    Result result;
    bool checked = false;
    bool success = false;
    bool stalled = false;
    bool tooLong = false;
    bool writeFailed = false;
    curl_off_t lastNow = -1;
    std::chrono::steady_clock::time_point lastData;

    std::atomic<qint64> received{0};
    std::atomic<qint64> total{-1};
    std::atomic<bool> progressPosted{false};

    // Runs fn on the owner's thread, unless the owner is gone or cancelled.
    template <typename Fn> void post(Fn fn)
    {
        std::lock_guard<std::mutex> lock(ownerMutex);
        if (owner && !cancelled)
            QMetaObject::invokeMethod(owner, fn, Qt::QueuedConnection);
    }

    void checkHead()
    {
        if (checked)
            return;
        checked = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        result.status = int(status);
        result.announced = length >= 0 ? qint64(length) : -1;
        success = status >= 200 && status < 300;
        total = result.announced;
        // Announced longer than the file may be: not a byte of it is taken.
        if (success && limit >= 0 && result.announced > limit)
            tooLong = true;
    }

    void reportProgress()
    {
        if (progressPosted.exchange(true))
            return;
        post([this] {
            progressPosted = false;
            if (owner)
                emit owner->progress(received, total);
        });
    }
};

FileFetch::FileFetch(const QString &url, int fd, qint64 limit, int stallMs, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    static const int registered = qRegisterMetaType<FileFetch::Result>();
    Q_UNUSED(registered)
    m_shared->url = QUrl(url, QUrl::TolerantMode).toEncoded();
    m_shared->fd = fd >= 0 ? ::dup(fd) : -1;
    m_shared->limit = limit;
    m_shared->stallMs = stallMs;
    m_shared->owner = this;
}

FileFetch::~FileFetch()
{
    cancel();
    if (!m_started && m_shared->fd >= 0)
        ::close(m_shared->fd);
}

void FileFetch::start()
{
    if (m_started)
        return;
    m_started = true;
    // Counted until its last step: the program's end waits for it.
    DetachedThreads::began();
    std::thread(&FileFetch::run, m_shared).detach();
}

void FileFetch::cancel()
{
    std::lock_guard<std::mutex> lock(m_shared->ownerMutex);
    m_shared->cancelled = true;
    m_shared->owner = nullptr;
}

namespace {

size_t onHeader(char *data, size_t size, size_t count, void *p)
{
    auto *s = static_cast<FileFetch::Result *>(p);
    const QByteArray line = QByteArray::fromRawData(data, int(size * count)).trimmed();
    if (line.toLower().startsWith("content-encoding:") && !line.mid(17).trimmed().isEmpty())
        s->encoded = true;
    return size * count;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

void FileFetch::run(std::shared_ptr<Shared> shared)
{
    const auto counted = qScopeGuard([] { DetachedThreads::ended(); });
    Shared &s = *shared;
    s.curl = curl_easy_init();
    s.lastData = std::chrono::steady_clock::now();
    CURLcode rc = CURLE_FAILED_INIT;
    char errorText[CURL_ERROR_SIZE] = {0};
    QString refusal;
    curl_slist *headers = nullptr;
    if (s.curl && s.fd >= 0) {
        auto onBody = +[](char *data, size_t size, size_t count, void *p) -> size_t {
            auto &s = *static_cast<Shared *>(p);
            const size_t bytes = size * count;
            if (s.cancelled)
                return 0;
            s.checkHead();
            s.result.bodyBytes += qint64(bytes);
            s.received = s.result.bodyBytes;
            if (!s.success) {
                // An error page is counted, not kept; a long one is left unread.
                if (s.result.bodyBytes > kMaxErrorBody)
                    return 0;
                s.reportProgress();
                return bytes;
            }
            if (s.tooLong || (s.limit >= 0 && s.result.written + qint64(bytes) > s.limit)) {
                s.tooLong = true;
                return 0;
            }
            if (!writeAll(s.fd, data, bytes)) {
                s.writeFailed = true;
                return 0;
            }
            s.result.written += qint64(bytes);
            s.reportProgress();
            return bytes;
        };
        auto onProgress = +[](void *p, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) -> int {
            auto &s = *static_cast<Shared *>(p);
            if (s.cancelled || DetachedThreads::ending())
                return 1;
            const auto clock = std::chrono::steady_clock::now();
            if (now != s.lastNow) {
                s.lastNow = now;
                s.lastData = clock;
            } else if (std::chrono::duration_cast<std::chrono::milliseconds>(clock - s.lastData).count() >
                       s.stallMs) {
                s.stalled = true;
                return 1;
            }
            return 0;
        };
        headers = curl_slist_append(headers, "Accept-Encoding: identity");
        curl_easy_setopt(s.curl, CURLOPT_URL, s.url.constData());
        curl_easy_setopt(s.curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(s.curl, CURLOPT_USERAGENT, "Mozilla/5.0");
        curl_easy_setopt(s.curl, CURLOPT_PROXY, "");
        curl_easy_setopt(s.curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(s.curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(s.curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(s.curl, CURLOPT_CONNECTTIMEOUT_MS, long(s.stallMs));
        curl_easy_setopt(s.curl, CURLOPT_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(s.curl, CURLOPT_WRITEDATA, &s);
        curl_easy_setopt(s.curl, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(s.curl, CURLOPT_HEADERDATA, &s.result);
        curl_easy_setopt(s.curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(s.curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(s.curl, CURLOPT_XFERINFODATA, &s);
        curl_easy_setopt(s.curl, CURLOPT_ERRORBUFFER, errorText);
        // Nothing goes to a service on this machine that is not this user's.
        curl_easy_setopt(s.curl, CURLOPT_PREREQFUNCTION, &LocalServiceCheck::beforeSending);
        curl_easy_setopt(s.curl, CURLOPT_PREREQDATA, &refusal);
        rc = curl_easy_perform(s.curl);
        s.checkHead();
    }
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    Result &r = s.result;
    if (!refusal.isEmpty()) {
        r.failure = Network;
        r.detail = QStringLiteral("not sent: ") + refusal;
    } else if (s.stalled)
        r.failure = StalledFor;
    else if (s.writeFailed)
        r.failure = WriteFailed;
    else if (s.tooLong)
        r.failure = TooLong;
    else if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && !s.success)) {
        r.failure = r.status == 0 ? NoAnswer : Network;
        r.detail = QString::fromUtf8(curl_easy_strerror(rc));
        if (errorText[0])
            r.detail += QStringLiteral(": ") + QString::fromUtf8(errorText);
    }
    if (s.curl)
        curl_easy_cleanup(s.curl);
    s.curl = nullptr;
    curl_slist_free_all(headers);
    const Result result = r;
    s.post([shared, result] {
        std::unique_lock<std::mutex> lock(shared->ownerMutex);
        FileFetch *owner = shared->owner;
        lock.unlock();
        if (owner)
            emit owner->finished(result);
    });
}
