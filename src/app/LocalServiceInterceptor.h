#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Keeps the browser view's requests from a service on this machine that is not this user's
// (LocalServiceCheck): such a request is blocked, as a page loaded from there is.
class LocalServiceInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
