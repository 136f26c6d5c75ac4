#pragma once

#include "DownloadRequestInfo.h"
#include "DownloadResponseInfo.h"
#include "HqTimerNotify.h"
#include "WinInet.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class HqHttpDownloadManager;

// One download: a connect thread opens the URL, then a read thread reads it in chunks into the
// receive buffer; the owner's thread polls both through thread timers and posts the messages
// (0, id) connected, (1, id) data each second and (2, id) finished to its manager. Destruction
// ends both threads promptly, also while the connect thread waits for the network.
class HqHttpDownload
{
public:
    static constexpr int kStillActive = 259;
    static constexpr size_t kBlockStep = 0x20000;
    static constexpr unsigned kNetworkWaitMs = 5000;
    static constexpr int kMaxRedirects = 10;

    HqHttpDownload(int id, HqHttpDownloadManager *manager, const DownloadRequestInfo &request);
    ~HqHttpDownload();
    HqHttpDownload(const HqHttpDownload &) = delete;
    HqHttpDownload &operator=(const HqHttpDownload &) = delete;

    int GetId() const { return m_id; }
    const DownloadRequestInfo &GetRequest() const { return m_request; }
    const DownloadResponseInfo &GetResponse() const { return m_response; }
    // The read thread's exit code once it ended: 1 when the data ended normally, 0 on an error.
    int GetReadResult() const { return m_readResult; }
    // Owner: takes the buffered bytes (the block keeps its capacity).
    std::vector<char> TakeReceivedData();

    class HqAutoCSec
    {
    public:
        std::mutex &Section() { return m_section; }

    private:
        std::mutex m_section;
    };

    class CReceiveBuffer : public HqAutoCSec
    {
    public:
        explicit CReceiveBuffer(HqHttpDownloadManager *owner);
        ~CReceiveBuffer();
        bool Append(const char *data, size_t count);
        std::vector<char> Take();
        size_t Capacity();

    private:
        char *m_block = nullptr;
        size_t m_capacity = 0;
        size_t m_count = 0;
        [[maybe_unused]] HqHttpDownloadManager *m_owner; // the queue the download posts to
    };
    size_t ReceiveCapacity() { return m_buffer.Capacity(); }

private:
    class CTimerConnected : public HqTimerNotify
    {
    public:
        explicit CTimerConnected(HqHttpDownload *download)
            : m_download(download)
        {}
        void OnNotify() override { m_download->OnConnectTick(); }

    private:
        HqHttpDownload *m_download;
    };
    class CTimerFinish : public HqTimerNotify
    {
    public:
        explicit CTimerFinish(HqHttpDownload *download)
            : m_download(download)
        {}
        void OnNotify() override { m_download->OnFinishTick(); }

    private:
        HqHttpDownload *m_download;
    };

    // Each thread gets the handle it works on; the owner clears the members only after a join.
    void ConnectThread(HINTERNET internet);
    void ReadThread(HINTERNET url);
    HINTERNET OpenFollowingRedirects(HINTERNET internet, const std::u16string &headers);
    void OnConnectTick();
    void OnFinishTick();
    void FillResponse();
    long long QueryNumber(DWORD infoLevel);

    int m_id;
    HqHttpDownloadManager *m_manager;
    DownloadRequestInfo m_request;
    DownloadResponseInfo m_response;
    long long m_declaredLength = -1; // the content length as sent, -1 when absent
    CReceiveBuffer m_buffer;
    HINTERNET m_internet = nullptr;
    HINTERNET m_url = nullptr;
    CTimerConnected m_timerConnected;
    CTimerFinish m_timerFinish;
    std::thread m_connectThread;
    std::thread m_readThread;
    std::atomic<bool> m_connectRunning{false};
    std::atomic<bool> m_readRunning{false};
    std::atomic<int> m_exitCode{kStillActive};
    int m_readResult = 0;
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stop = false;
};
