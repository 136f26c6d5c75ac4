#pragma once

#include "Bstr.h"

// One installer download of the run window: where from, where to, and the proxy port.
class ClientDownloadJob
{
public:
    ClientDownloadJob(LPCWSTR url, LPCWSTR target, int proxyPort)
        : m_url(SysAllocString(url))
        , m_target(SysAllocString(target))
        , m_proxyPort(proxyPort)
    {}
    ~ClientDownloadJob()
    {
        SysFreeString(m_url);
        SysFreeString(m_target);
    }
    ClientDownloadJob(const ClientDownloadJob &) = delete;
    ClientDownloadJob &operator=(const ClientDownloadJob &) = delete;

    BSTR m_url;
    BSTR m_target;
    int m_proxyPort;
};
