#include "HqHttpDownloadManager.h"

#include <new>

HqHttpDownloadManager::HqHttpDownloadManager() = default;

HqHttpDownloadManager::~HqHttpDownloadManager()
{
    m_downloads.RemoveAll();
}

void HqHttpDownloadManager::OnConnected(HqHttpDownload *) {}
void HqHttpDownloadManager::OnData(HqHttpDownload *) {}
void HqHttpDownloadManager::OnFinished(HqHttpDownload *) {}

int HqHttpDownloadManager::AddTask(const DownloadRequestInfo &request)
{
    const int id = ++m_counter;
    auto *download = new (std::nothrow) HqHttpDownload(id, this, request);
    if (!download)
        return -1;
    m_downloads.Add(download);
    return id;
}

int HqHttpDownloadManager::FindIndexById(int id) const
{
    for (size_t i = 0; i < m_downloads.GetCount(); ++i) {
        if (m_downloads.GetAt(i)->GetId() == id)
            return int(i);
    }
    return -1;
}

void HqHttpDownloadManager::RemoveAt(int index)
{
    if (index >= 0)
        m_downloads.RemoveAt(size_t(index));
}

void HqHttpDownloadManager::OnMessage(int type, int id)
{
    const int index = FindIndexById(id);
    if (index < 0)
        return;
    HqHttpDownload *download = GetAt(index);
    switch (type) {
    case Connected:
        OnConnected(download);
        break;
    case Data:
        OnData(download);
        break;
    case Finished:
        OnFinished(download);
        RemoveAt(FindIndexById(id));
        break;
    default:
        break;
    }
}
