#include "HqHttpDownload.h"

#include "ComModule.h"
#include "HqHttpDownloadManager.h"
#include "WideString.h"

#include <cstdlib>
#include <cstring>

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
    m_connectThread = std::thread(&HqHttpDownload::ConnectThread, this);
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
    if (m_connectThread.joinable()) {
        if (m_internet)
            InternetCloseHandle(m_internet);
        m_internet = nullptr;
        m_connectThread.join();
    } else if (m_readThread.joinable()) {
        // Closing the handle makes the read under way return; the thread keeps its own copy.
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

void HqHttpDownload::ConnectThread()
{
    bool waited = false;
    {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        while (!m_stop && !IsNetworkAlive(nullptr)) {
            waited = true;
            m_stopWake.wait_for(lock, std::chrono::milliseconds(kNetworkWaitMs), [this] { return m_stop; });
        }
        if (waited && !m_stop)
            m_stopWake.wait_for(lock, std::chrono::milliseconds(kNetworkWaitMs), [this] { return m_stop; });
    }
    bool stop;
    {
        std::lock_guard<std::mutex> guard(m_stopMutex);
        stop = m_stop;
    }
    if (!stop && m_internet) {
        std::u16string headers;
        if (m_request.resumeOffset != 0)
            headers = u"Range: bytes=" + utf8ToWide(std::to_string(m_request.resumeOffset)) + u"-\r\n";
        headers += m_request.extraHeaders;
        m_url = InternetOpenUrlW(m_internet, m_request.url.c_str(), headers.c_str(), DWORD(headers.size()),
                                 m_request.flags, 0);
    }
    m_connectRunning = false;
}

void HqHttpDownload::ReadThread()
{
    char chunk[8192];
    int exitCode = 0;
    const HINTERNET url = m_url; // set before the thread starts; the owner closes it to stop a read
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(url, chunk, sizeof chunk, &read)) {
            exitCode = 0;
            break;
        }
        if (read == 0) {
            exitCode = 1;
            break;
        }
        if (!m_buffer.Append(chunk, read)) {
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
    m_readThread = std::thread(&HqHttpDownload::ReadThread, this);
}

void HqHttpDownload::OnFinishTick()
{
    const int exitCode = m_exitCode;
    m_manager->Post(HvDownloadMessageQueue::Data, m_id);
    if (m_readRunning)
        return;
    m_readThread.join();
    m_readResult = exitCode;
    m_timerFinish.KillTimer();
    m_manager->Post(HvDownloadMessageQueue::Finished, m_id);
}

int HqHttpDownload::QueryNumber(DWORD infoLevel)
{
    if (!m_url)
        return 0;
    DWORD size = 0;
    HttpQueryInfoW(m_url, infoLevel, nullptr, &size, nullptr);
    if (size == 0)
        return 0;
    std::vector<char16_t> text(size / 2 + 1, 0);
    DWORD length = DWORD(text.size() * 2);
    if (!HttpQueryInfoW(m_url, infoLevel, text.data(), &length, nullptr))
        return 0;
    return std::atoi(wideToUtf8(text.data()).c_str());
}

void HqHttpDownload::FillResponse()
{
    m_response.statusCode = QueryNumber(HTTP_QUERY_STATUS_CODE);
    m_response.contentLength = QueryNumber(HTTP_QUERY_CONTENT_LENGTH);
}
