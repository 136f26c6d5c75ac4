#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class WebView;

// The object the cloud-disk page's script sees as "Dialog": the three calls of the page and
// the view's four signals, and nothing else of the view (its widget slots and properties
// stay out of the page's reach).
class WebBridge : public QObject
{
    Q_OBJECT
public:
    explicit WebBridge(WebView *view);

signals:
    void sig_loginUserInformation(QString nickName, QString headImgUrl);
    void sig_handleJsCommond(QString s);
    void sig_loginSuccessed();
    void sig_loginOut();

public slots:
    void recieveJsMessage(QVariant str);
    void getJsRetWxID(QVariant str);
    void getShowNomalCommond(QVariant str);

private:
    WebView *m_view;
};
