#include "LocalServiceInterceptor.h"

#include "LocalServiceCheck.h"

void LocalServiceInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!LocalServiceCheck::allow(LocalServiceCheck::ofUrl(info.requestUrl())))
        info.block(true);
}
