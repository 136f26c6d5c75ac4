#include "DownloadRequestInfo.h"

DownloadRequestInfo::DownloadRequestInfo()
    : userAgent(browserUserAgent())
{}

std::u16string DownloadRequestInfo::browserUserAgent()
{
    return u"Mozilla/5.0 (X11; Linux x86_64) Quenvaro/2.0";
}
