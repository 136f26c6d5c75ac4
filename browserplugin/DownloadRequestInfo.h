#pragma once

#include "WinTypes.h"

#include <functional>
#include <string>

// One download's request, copied into the download.
struct DownloadRequestInfo
{
    DownloadRequestInfo();

    std::u16string url;
    int resumeOffset = 0;
    std::u16string userAgent;
    std::u16string extraHeaders;
    DWORD flags = 0x84000000u; // INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE
    std::u16string proxyHost;
    int proxyPort = 80;
    std::u16string proxyUser;
    std::u16string proxyPassword;
    // The trust anchor for https (a PEM file; empty = the system's), and https only (also for redirects).
    std::u16string trustAnchorFile;
    bool httpsOnly = false;
    // When set, the URL and every redirect hop must pass it; a refused hop ends the download
    // with that redirect as its response.
    std::function<bool(const std::u16string &url)> allowUrl;
    // The most bytes the whole file may have (resume offset included); 0 = no limit. A longer
    // file ends the read with an error.
    long long maxBytes = 0;

    // The browser's user agent, as the plug-in's downloads send it.
    static std::u16string browserUserAgent();
};
