#include "WinInet.h"

#include "RegularFile.h"
#include "WideString.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <map>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <set>
#include <string>
#include <vector>

namespace {

const size_t kPauseAbove = 256 * 1024;

struct Handle
{
    virtual ~Handle() = default;
    virtual void abort() = 0;
};

struct UrlHandle;

struct Session : Handle
{
    std::string agent;
    std::string proxy;
    std::string proxyUser;
    std::string proxyPassword;
    std::string caFile;
    bool httpsOnly = false;
    std::atomic<bool> closed{false};
    std::mutex mutex;
    std::set<UrlHandle *> opening;

    void abort() override;
};

struct UrlHandle : Handle
{
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    std::atomic<bool> aborted{false};
    std::mutex mutex; // one operation at a time
    std::string pending;
    bool paused = false;
    bool finished = false;
    CURLcode result = CURLE_OK;
    bool headersDone = false;
    long status = 0;
    bool hasLocation = false;
    std::string location;
    bool hasLength = false;
    std::string length;
    bool followRedirects = true;

    ~UrlHandle() override
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
    void abort() override
    {
        aborted = true;
        if (multi)
            curl_multi_wakeup(multi);
    }
    // Drives the transfer until done() holds, the transfer ends or the handle is aborted.
    void runUntil(const std::function<bool()> &done)
    {
        while (!aborted && !finished && !done()) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                finished = true;
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    finished = true;
                    result = message->data.result;
                }
            }
            if (finished || done())
                break;
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
};

void Session::abort()
{
    closed = true;
    std::lock_guard<std::mutex> guard(mutex);
    for (UrlHandle *url : opening)
        url->abort();
}

std::mutex g_handlesMutex;
std::map<HINTERNET, std::shared_ptr<Handle>> g_handles;
std::atomic<uintptr_t> g_nextHandle{0x1000};
std::mutex g_probeMutex;
std::function<bool()> g_probe;

HINTERNET keep(std::shared_ptr<Handle> handle)
{
    const auto key = reinterpret_cast<HINTERNET>(g_nextHandle.fetch_add(4));
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    g_handles[key] = std::move(handle);
    return key;
}

template<class T>
std::shared_ptr<T> find(HINTERNET key)
{
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    const auto it = g_handles.find(key);
    return it == g_handles.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
}

std::string narrow(LPCWSTR text)
{
    return text ? wideToUtf8(text) : std::string();
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *url = static_cast<UrlHandle *>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        const size_t space = line.find(' ');
        url->status = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
        url->hasLocation = false;
        url->location.clear();
        url->hasLength = false;
        url->length.clear();
    } else if (line.empty()) {
        const bool interim = url->status >= 100 && url->status < 200;
        const bool redirect = url->followRedirects && url->status >= 300 && url->status < 400 && url->hasLocation;
        if (!interim && !redirect)
            url->headersDone = true;
    } else {
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char &c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.erase(0, 1);
            if (name == "location") {
                url->hasLocation = true;
                url->location = value;
            } else if (name == "content-length") {
                url->hasLength = true;
                url->length = value;
            }
        }
    }
    return bytes;
}

size_t onData(char *data, size_t size, size_t count, void *user)
{
    auto *url = static_cast<UrlHandle *>(user);
    if (url->aborted)
        return 0;
    if (url->pending.size() >= kPauseAbove) {
        url->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    url->headersDone = true;
    url->pending.append(data, size * count);
    return size * count;
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<UrlHandle *>(user)->aborted ? 1 : 0;
}

bool defaultProbe()
{
    const char *env = std::getenv("BRASKO_NETWORK_ALIVE");
    const bool loopbackCounts = env && std::strcmp(env, "1") == 0;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool alive = false;
    for (ifaddrs *it = list; it && !alive; it = it->ifa_next) {
        const unsigned flags = it->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && (loopbackCounts || !(flags & IFF_LOOPBACK)))
            alive = true;
    }
    freeifaddrs(list);
    return alive;
}

} // namespace

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR, DWORD)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto session = std::make_shared<Session>();
    session->agent = narrow(agent);
    if (accessType == INTERNET_OPEN_TYPE_PROXY)
        session->proxy = narrow(proxy);
    return keep(session);
}

BOOL InternetSetOptionW(HINTERNET internet, DWORD option, const void *buffer, DWORD length)
{
    auto session = find<Session>(internet);
    if (!session || !buffer)
        return FALSE;
    const auto *text = static_cast<LPCWSTR>(buffer);
    switch (option) {
    case INTERNET_OPTION_PROXY_USERNAME:
        session->proxyUser = wideToUtf8(std::u16string(text, length));
        return TRUE;
    case INTERNET_OPTION_PROXY_PASSWORD:
        session->proxyPassword = wideToUtf8(std::u16string(text, length));
        return TRUE;
    case INTERNET_OPTION_CA_FILE:
        session->caFile = narrow(text);
        return TRUE;
    case INTERNET_OPTION_HTTPS_ONLY:
        session->httpsOnly = length >= sizeof(DWORD) && *static_cast<const DWORD *>(buffer) != 0;
        return TRUE;
    default:
        return FALSE;
    }
}

HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR)
{
    auto session = find<Session>(internet);
    if (!session || !url || session->closed)
        return nullptr;
    // curl reads the trust anchors itself: nothing but a regular file is handed to it, and
    // without them nothing is fetched.
    if (!session->caFile.empty() &&
        RegularFile::examine(session->caFile.c_str(), RegularFile::FollowLinks) != RegularFile::Regular)
        return nullptr;
    auto handle = std::make_shared<UrlHandle>();
    handle->multi = curl_multi_init();
    handle->easy = curl_easy_init();
    if (!handle->multi || !handle->easy)
        return nullptr;
    CURL *easy = handle->easy;
    const std::string target = wideToUtf8(url);
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, session->agent.c_str());
    handle->followRedirects = !(flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, handle->followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, session->httpsOnly ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, session->httpsOnly ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The data as it came, never inflated: a caller's byte bound counts what it holds.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, handle.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, handle.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, handle.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (!session->caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, session->caFile.c_str());
    if (!session->proxy.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, session->proxy.c_str());
        if (!session->proxyUser.empty())
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, session->proxyUser.c_str());
        if (!session->proxyPassword.empty())
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, session->proxyPassword.c_str());
    }
    if (headers) {
        const std::u16string all =
            headersLength == DWORD(-1) ? std::u16string(headers) : std::u16string(headers, headersLength);
        std::string text = wideToUtf8(all);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                handle->headers = curl_slist_append(handle->headers, text.substr(start, end - start).c_str());
            start = end + 2;
        }
    }
    if (flags & INTERNET_FLAG_RELOAD) {
        handle->headers = curl_slist_append(handle->headers, "Cache-Control: no-cache");
        handle->headers = curl_slist_append(handle->headers, "Pragma: no-cache");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handle->headers);
    curl_multi_add_handle(handle->multi, easy);
    {
        std::lock_guard<std::mutex> guard(session->mutex);
        if (session->closed)
            return nullptr;
        session->opening.insert(handle.get());
    }
    {
        std::lock_guard<std::mutex> guard(handle->mutex);
        handle->runUntil([&] { return handle->headersDone; });
    }
    {
        std::lock_guard<std::mutex> guard(session->mutex);
        session->opening.erase(handle.get());
    }
    if (handle->aborted || session->closed || (!handle->headersDone && handle->result != CURLE_OK))
        return nullptr;
    return keep(handle);
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void *buffer, DWORD *bufferLength, DWORD *)
{
    auto url = find<UrlHandle>(request);
    if (!url || !bufferLength)
        return FALSE;
    std::string value;
    {
        std::lock_guard<std::mutex> guard(url->mutex);
        if (infoLevel == HTTP_QUERY_STATUS_CODE)
            value = std::to_string(url->status);
        else if (infoLevel == HTTP_QUERY_CONTENT_LENGTH && url->hasLength)
            value = url->length;
        else if (infoLevel == HTTP_QUERY_LOCATION && url->hasLocation)
            value = url->location;
        else
            return FALSE;
    }
    const std::u16string wide = utf8ToWide(value);
    const DWORD needed = DWORD((wide.size() + 1) * sizeof(char16_t));
    if (!buffer || *bufferLength < needed) {
        *bufferLength = needed;
        return FALSE;
    }
    std::memcpy(buffer, wide.c_str(), needed);
    *bufferLength = needed - sizeof(char16_t);
    return TRUE;
}

BOOL InternetReadFile(HINTERNET request, void *buffer, DWORD toRead, DWORD *read)
{
    if (read)
        *read = 0;
    auto url = find<UrlHandle>(request);
    if (!url || !buffer || !read)
        return FALSE;
    std::lock_guard<std::mutex> guard(url->mutex);
    url->runUntil([&] { return !url->pending.empty(); });
    if (url->aborted)
        return FALSE;
    if (url->pending.empty())
        return url->finished && url->result == CURLE_OK ? TRUE : FALSE;
    const size_t count = std::min<size_t>(toRead, url->pending.size());
    std::memcpy(buffer, url->pending.data(), count);
    url->pending.erase(0, count);
    *read = DWORD(count);
    if (url->paused && url->pending.size() < kPauseAbove) {
        url->paused = false;
        curl_easy_pause(url->easy, CURLPAUSE_CONT);
    }
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    std::shared_ptr<Handle> object;
    {
        std::lock_guard<std::mutex> guard(g_handlesMutex);
        const auto it = g_handles.find(handle);
        if (it == g_handles.end())
            return FALSE;
        object = std::move(it->second);
        g_handles.erase(it);
    }
    // A call running on another thread holds its own reference and frees the handle when it returns.
    object->abort();
    return TRUE;
}

BOOL IsNetworkAlive(DWORD *flags)
{
    std::function<bool()> probe;
    {
        std::lock_guard<std::mutex> guard(g_probeMutex);
        probe = g_probe;
    }
    const bool alive = probe ? probe() : defaultProbe();
    if (flags)
        *flags = alive ? NETWORK_ALIVE_LAN : 0;
    return alive ? TRUE : FALSE;
}

void SetNetworkAliveProbe(std::function<bool()> probe)
{
    std::lock_guard<std::mutex> guard(g_probeMutex);
    g_probe = std::move(probe);
}
