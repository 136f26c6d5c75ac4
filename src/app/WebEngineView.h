#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace Ui {
class WebEngineView;
}

// The cloud-disk window: a frameless window of 60 % of the screen with the user's panel,
// a small title bar and the embedded cloud-disk page, whose script logs the user in and out.
// The page and its browser engine are made when the window is first shown, from the
// brasko_webengine module beside the program (loaded then, never unloaded).
class WebEngineView : public QWidget
{
    Q_OBJECT
public:
    explicit WebEngineView(QWidget *parent = nullptr);
    ~WebEngineView() override;

    void setLoginSource(int source);
    void showCloudDisk();
    void retranslateUI();
    static QString embeddedLoginUrl();
    // The address the external-browser button opens.
    QString externalBrowserUrl() const;

    // The embedded page (a WebView); null until the window is first shown, after the quit,
    // or when the module cannot be loaded.
    QWidget *webView() const { return view; }
    bool isWebViewDetached() const { return isFullScreen; }

signals:
    void sig_loginSuccessedByRecord();
    void sig_loginSuccessedByBoard();
    void sig_loginUserInformation(bool b, QString nickName, QPixmap headImgUrl);

public slots:
    void on_toolButton_cloudDisk_clicked();
    void on_toolButton_close_clicked();
    void on_toolButton_externalBrowser_clicked();
    void on_pushButton_signout_clicked();
    void slot_loginUserInformation(QString nickName, QString headImgUrl);
    void slot_handleJsCommand(QString str);
    void slot_loginSuccessed();

private slots:
    void onLoggedOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setLoginLayout(bool loggedIn);
    void ensureWebView();
    void attachView();
    void loadLoginPage();
    QString viewToken() const;

    bool isDragging = false;
    int lastGlobalPosX = 0;
    int lastGlobalPosY = 0;
    Ui::WebEngineView *ui = nullptr;
    int loginSource = 0;
    bool isFullScreen = false;
    QWidget *view = nullptr;
};
