#include "HqHttpDownload.h"

#include "ComModule.h"
#include "HqHttpDownloadManager.h"
#include "WideString.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>

namespace {

// Location resolved against the URL that answered with it; empty when it is not a URL.
std::u16string resolveLocation(const std::u16string &base, const std::u16string &location)
{
    CURLU *url = curl_url();
    if (!url)
        return {};
    std::u16string resolved;
    char *text = nullptr;
    if (curl_url_set(url, CURLUPART_URL, wideToUtf8(base).c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, wideToUtf8(location).c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        resolved = utf8ToWide(text);
    curl_free(text);
    curl_url_cleanup(url);
    return resolved;
}

// The Location of a redirect response; false for any other response.
bool redirectLocation(HINTERNET request, std::u16string *location)
{
    char16_t status[16] = {};
    DWORD length = sizeof status;
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, status, &length, nullptr))
        return false;
    const int code = std::atoi(wideToUtf8(status).c_str());
    if (code < 300 || code > 399)
        return false;
    DWORD size = 0;
    HttpQueryInfoW(request, HTTP_QUERY_LOCATION, nullptr, &size, nullptr);
    if (size == 0)
        return false;
    std::vector<char16_t> text(size / 2 + 1, 0);
    size = DWORD(text.size() * 2);
    if (!HttpQueryInfoW(request, HTTP_QUERY_LOCATION, text.data(), &size, nullptr))
        return false;
    *location = text.data();
    return !location->empty();
}

} // namespace

HqHttpDownload::CReceiveBuffer::CReceiveBuffer(HqHttpDownloadManager *owner)
    : m_block(static_cast<char *>(std::malloc(kBlockStep)))
    , m_capacity(m_block ? kBlockStep : 0)
    , m_owner(owner)
{}

HqHttpDownload::CReceiveBuffer::~CReceiveBuffer()
{
    std::free(m_block);
}

bool HqHttpDownload::CReceiveBuffer::Append(const char *data, size_t count)
{
    std::lock_guard<std::mutex> guard(Section());
    if (m_capacity < m_count + count) {
        const size_t grown = m_capacity + ((m_count + count - m_capacity + kBlockStep - 1) / kBlockStep) * kBlockStep;
        char *block = static_cast<char *>(std::realloc(m_block, grown));
        if (!block)
            return false;
        m_block = block;
        m_capacity = grown;
    }
    std::memcpy(m_block + m_count, data, count);
    m_count += count;
    return true;
}

std::vector<char> HqHttpDownload::CReceiveBuffer::Take()
{
    std::lock_guard<std::mutex> guard(Section());
    std::vector<char> bytes(m_block, m_block + m_count);
    m_count = 0;
    return bytes;
}

size_t HqHttpDownload::CReceiveBuffer::Capacity()
{
    std::lock_guard<std::mutex> guard(Section());
    return m_capacity;
}

HqHttpDownload::HqHttpDownload(int id, HqHttpDownloadManager *manager, const DownloadRequestInfo &request)
    : m_id(id)
    , m_manager(manager)
    , m_request(request)
    , m_buffer(manager)
    , m_timerConnected(this)
    , m_timerFinish(this)
{
    if (ComModule *module = ComModule::current())
        module->Lock();
    if (!m_request.proxyHost.empty()) {
        std::u16string proxy = m_request.proxyHost + u":" + utf8ToWide(std::to_string(m_request.proxyPort));
        if (proxy.size() > 512)
            proxy.resize(512);
        m_internet = InternetOpenW(m_request.userAgent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), nullptr, 0);
    } else {
        m_internet = InternetOpenW(m_request.userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    }
    if (m_internet) {
        if (!m_request.proxyUser.empty())
            InternetSetOptionW(m_internet, INTERNET_OPTION_PROXY_USERNAME, m_request.proxyUser.c_str(),
                               DWORD(m_request.proxyUser.size()));
        if (!m_request.proxyPassword.empty())
            InternetSetOptionW(m_internet, INTERNET_OPTION_PROXY_PASSWORD, m_request.proxyPassword.c_str(),
                               DWORD(m_request.proxyPassword.size()));
        if (!m_request.trustAnchorFile.empty())
            InternetSetOptionW(m_internet, INTERNET_OPTION_CA_FILE, m_request.trustAnchorFile.c_str(),
                               DWORD(m_request.trustAnchorFile.size()));
        const DWORD httpsOnly = m_request.httpsOnly ? 1 : 0;
        InternetSetOptionW(m_internet, INTERNET_OPTION_HTTPS_ONLY, &httpsOnly, sizeof httpsOnly);
    }
    m_timerConnected.SetTimer(200);
    m_connectRunning = true;
    m_connectThread = std::thread(&HqHttpDownload::ConnectThread, this, m_internet);
}

HqHttpDownload::~HqHttpDownload()
{
    m_timerConnected.KillTimer();
    m_timerFinish.KillTimer();
    {
        std::lock_guard<std::mutex> guard(m_stopMutex);
        m_stop = true;
    }
    m_stopWake.notify_all();
    // Closing a handle makes the call under way on it return; the members are cleared after the join.
    if (m_connectThread.joinable()) {
        if (m_internet)
            InternetCloseHandle(m_internet);
        m_connectThread.join();
        m_internet = nullptr;
    } else if (m_readThread.joinable()) {
        if (m_url)
            InternetCloseHandle(m_url);
        m_readThread.join();
        m_url = nullptr;
    }
    if (m_url)
        InternetCloseHandle(m_url);
    if (m_internet)
        InternetCloseHandle(m_internet);
    if (ComModule *module = ComModule::current())
        module->Unlock();
}

std::vector<char> HqHttpDownload::TakeReceivedData()
{
    return m_buffer.Take();
}

void HqHttpDownload::ConnectThread(HINTERNET internet)
{
    bool waited = false;
    bool stop;
    {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        while (!m_stop && !IsNetworkAlive(nullptr)) {
            waited = true;
            m_stopWake.wait_for(lock, std::chrono::milliseconds(kNetworkWaitMs), [this] { return m_stop; });
        }
        if (waited && !m_stop)
            m_stopWake.wait_for(lock, std::chrono::milliseconds(kNetworkWaitMs), [this] { return m_stop; });
        stop = m_stop;
    }
    HINTERNET url = nullptr;
    if (!stop && internet) {
        std::u16string headers;
        if (m_request.resumeOffset != 0)
            headers = u"Range: bytes=" + utf8ToWide(std::to_string(m_request.resumeOffset)) + u"-\r\n";
        headers += m_request.extraHeaders;
        url = OpenFollowingRedirects(internet, headers);
    }
    m_url = url;
    m_connectRunning = false;
}

// Redirects are followed here, one hop at a time, so that each hop meets the request's allow-list.
HINTERNET HqHttpDownload::OpenFollowingRedirects(HINTERNET internet, const std::u16string &headers)
{
    std::u16string target = m_request.url;
    if (m_request.allowUrl && !m_request.allowUrl(target))
        return nullptr;
    for (int hop = 0;; ++hop) {
        HINTERNET url = InternetOpenUrlW(internet, target.c_str(), headers.c_str(), DWORD(headers.size()),
                                         m_request.flags | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
        std::u16string location;
        if (!url || hop == kMaxRedirects || !redirectLocation(url, &location))
            return url;
        const std::u16string next = resolveLocation(target, location);
        if (next.empty() || (m_request.allowUrl && !m_request.allowUrl(next)))
            return url;
        InternetCloseHandle(url);
        target = next;
    }
}

void HqHttpDownload::ReadThread(HINTERNET url)
{
    char chunk[8192];
    int exitCode = 0;
    long long total = m_request.resumeOffset;
    const long long limit = m_request.maxBytes;
    const bool tooLong = limit > 0 && m_declaredLength >= 0 && total + m_declaredLength > limit;
    while (!tooLong) {
        DWORD read = 0;
        if (!InternetReadFile(url, chunk, sizeof chunk, &read)) {
            exitCode = 0;
            break;
        }
        if (read == 0) {
            exitCode = 1;
            break;
        }
        total += read;
        if ((limit > 0 && total > limit) || !m_buffer.Append(chunk, read)) {
            exitCode = 0;
            break;
        }
    }
    m_exitCode = exitCode;
    m_readRunning = false;
}

void HqHttpDownload::OnConnectTick()
{
    if (m_connectRunning)
        return;
    m_connectThread.join();
    m_timerConnected.KillTimer();
    FillResponse();
    m_manager->Post(HvDownloadMessageQueue::Connected, m_id);
    m_timerFinish.SetTimer(1000);
    m_readRunning = true;
    m_readThread = std::thread(&HqHttpDownload::ReadThread, this, m_url);
}

void HqHttpDownload::OnFinishTick()
{
    m_manager->Post(HvDownloadMessageQueue::Data, m_id);
    if (m_readRunning)
        return;
    // The result is the ended thread's: a code read before the end check could still be "active".
    m_readThread.join();
    m_readResult = m_exitCode;
    m_timerFinish.KillTimer();
    m_manager->Post(HvDownloadMessageQueue::Finished, m_id);
}

// The header's decimal value; -1 when it is absent or not a number.
long long HqHttpDownload::QueryNumber(DWORD infoLevel)
{
    if (!m_url)
        return -1;
    DWORD size = 0;
    HttpQueryInfoW(m_url, infoLevel, nullptr, &size, nullptr);
    if (size == 0)
        return -1;
    std::vector<char16_t> text(size / 2 + 1, 0);
    DWORD length = DWORD(text.size() * 2);
    if (!HttpQueryInfoW(m_url, infoLevel, text.data(), &length, nullptr))
        return -1;
    const std::string digits = wideToUtf8(text.data());
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    if (end == digits.c_str() || value < 0 || errno == ERANGE)
        return -1;
    return value;
}

void HqHttpDownload::FillResponse()
{
    const long long status = QueryNumber(HTTP_QUERY_STATUS_CODE);
    m_declaredLength = QueryNumber(HTTP_QUERY_CONTENT_LENGTH);
    m_response.statusCode = status < 0 || status > 999 ? 0 : int(status);
    m_response.contentLength = m_declaredLength < 0 ? 0 : int(std::min<long long>(m_declaredLength, INT_MAX));
}
