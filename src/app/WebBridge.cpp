#include "WebBridge.h"

#include "WebView.h"

WebBridge::WebBridge(WebView *view)
    : QObject(view)
    , m_view(view)
{
    connect(view, &WebView::sig_loginUserInformation, this, &WebBridge::sig_loginUserInformation);
    connect(view, &WebView::sig_handleJsCommond, this, &WebBridge::sig_handleJsCommond);
    connect(view, &WebView::sig_loginSuccessed, this, &WebBridge::sig_loginSuccessed);
    connect(view, &WebView::sig_loginOut, this, &WebBridge::sig_loginOut);
}

void WebBridge::recieveJsMessage(QVariant str)
{
    m_view->recieveJsMessage(str);
}

void WebBridge::getJsRetWxID(QVariant str)
{
    m_view->getJsRetWxID(str);
}

void WebBridge::getShowNomalCommond(QVariant str)
{
    m_view->getShowNomalCommond(str);
}
