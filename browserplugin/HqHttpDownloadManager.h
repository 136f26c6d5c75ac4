#pragma once

#include "DownloadRequestInfo.h"
#include "HqHttpDownload.h"
#include "HvDownloadMessageQueue.h"
#include "Wub_Interface_Composite.h"

// Owns the downloads of one thread and turns their messages into calls on that thread.
class HqHttpDownloadManager : public HvDownloadMessageQueue
{
public:
    HqHttpDownloadManager();
    ~HqHttpDownloadManager() override;

    void OnMessage(int type, int id) override;
    virtual void OnConnected(HqHttpDownload *download);
    virtual void OnData(HqHttpDownload *download);
    virtual void OnFinished(HqHttpDownload *download);

    // Starts a download at once; returns its id.
    int AddTask(const DownloadRequestInfo &request);
    int FindIndexById(int id) const;
    void RemoveAt(int index);
    int GetCount() const { return int(m_downloads.GetCount()); }
    HqHttpDownload *GetAt(int index) const { return m_downloads.GetAt(size_t(index)); }

private:
    int m_counter = 0;
    Wub_Interface_Composite<HqHttpDownload> m_downloads;
};
