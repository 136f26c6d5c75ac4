#include "BrowserEngineSetup.h"
#include "Globals.h"
#include "LoginUser.h"
#include "Screenshots.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"
#include "WebEngineView.h"
#include "WebView.h"
#include "XWindowTree.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>

// Catches the addresses the program hands to the system's browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

// The cloud-disk window with the real browser engine against the local web service:
// the page's script logs in and out through the "Dialog" bridge, the window asks for the
// user information and the avatar, downloads land where the teacher chooses, and the page
// goes full screen and back. A page of another origin gets no answer from the bridge.
class TestCloudDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void engineStartsWhenFirstShown();
    void loginThroughPage_data();
    void loginThroughPage();
    void lateUserInfoAfterLogoutIsIgnored();
    void incompleteUserInfoStaysOutOfTheLog_data();
    void incompleteUserInfoStaysOutOfTheLog();
    void loginWithoutUnionidRefused_data();
    void loginWithoutUnionidRefused();
    void callsWithoutACloudDiskPageRefused();
    void framesGetNoAnswer_data();
    void framesGetNoAnswer();
    void leavingPageOfAnotherOriginGetsNoAnswer();
    void pageStaysOnTheCloudDisk_data();
    void pageStaysOnTheCloudDisk();
    void externalBrowserAddress();
    void signOutButton();
    void download_data();
    void download();
    void fullScreenAndBack();
    void screenshots_data();
    void screenshots();

private:
    WebEngineView *openWindow(int source);
    bool waitForPage(const QString &path);
    QVariant js(const QString &script);
    bool loginThroughPage(const QString &unionid, const QString &token);
    int logCount(const QString &text) const;
    void scriptUserInfo(const QString &nickname, const QString &headimgurl, int delayMs = 0);
    int requestsTo(const QString &path) const;
    // The number of a method of the page's bridge, as the page's script sends it.
    static int bridgeMethod(WebEngineView *w, const char *signature);

    TestAppDir *m_app = nullptr;
    LocalServerProcess m_web;
    LocalServerProcess m_other;
    BrowserCatcher m_browser;
    std::unique_ptr<WebEngineView> m_window;
    QByteArray m_logBefore;
};

namespace {
const char *const kUserInfoPath = "/brasko/weixin/getwxinfobywxid";
const int kDownloadSize = 300 * 1024;

template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no %s", name);
    return c;
}

QByteArray expectedDownload()
{
    QByteArray body(kDownloadSize, '\0');
    for (int i = 0; i < kDownloadSize; ++i)
        body[i] = char('a' + (i * 7 + i / 1024) % 26);
    return body;
}

QWidget *downloadTip()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("downloadTip") && w->isVisible())
            return w;
    }
    return nullptr;
}

// Where the X server showed the last save dialog.
QRect g_saveDialogPlace;

// Answers the next save dialog with path (an empty path cancels it).
void answerSaveDialog(const QString &path)
{
    g_saveDialogPlace = QRect();
    auto *timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        XWindowTree x;
        if (waitUntil([&] { return x.isViewable(dialog); }, 5000))
            g_saveDialogPlace = x.geometry(dialog);
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(QFileInfo(path).absolutePath());
            dialog->selectFile(QFileInfo(path).fileName());
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(QFileInfo(path).fileName());
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    timer->start();
}

// The window's page: a WebView made by the module the window loads.
WebView *pageOf(WebEngineView *w)
{
    return static_cast<WebView *>(w->webView());
}

// The page's own functions are the module's code: the test reaches them through the
// meta-object, as the window does.
QString tokenOf(WebEngineView *w)
{
    QString token;
    if (!QMetaObject::invokeMethod(w->webView(), "token", Qt::DirectConnection, Q_RETURN_ARG(QString, token)))
        qWarning("no token()");
    return token;
}

bool callPage(WebEngineView *w, const char *method, const QString &argument)
{
    return QMetaObject::invokeMethod(w->webView(), method, Qt::DirectConnection, Q_ARG(QVariant, argument));
}

bool moduleLoaded()
{
    return readFile(QStringLiteral("/proc/self/maps")).contains("/brasko_webengine.so");
}

// Children of this process that are browser-engine processes.
int engineProcesses()
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1() && stat.contains("QtWebEngine"))
            ++count;
    }
    return count;
}
} // namespace

void TestCloudDisk::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\njs.debug=false"));
    Globals::initGlobals();
    Globals::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    qApp->setStyleSheet(programStyleSheet());
    m_app = new TestAppDir;
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QVERIFY2(m_other.start(QStringLiteral("web-service")), qPrintable(m_other.output()));
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/CloudDiskBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), QStringLiteral("http://127.0.0.1:9"));
    ini.sync();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    Globals::loadEnglish();
}

void TestCloudDisk::init()
{
    QVERIFY(m_web.reset());
    QVERIFY(m_other.reset());
    scriptUserInfo(QStringLiteral("Ms Zhang Wei"), m_web.baseUrl() + QStringLiteral("/clouddisk/avatar.png"));
    LoginUser::setUserLoginWXId(QString());
    m_browser.urls.clear();
    m_logBefore = appLog(m_app->path());
}

void TestCloudDisk::cleanup()
{
    m_window.reset();
    QTest::qWait(50); // the page view goes with deleteLater
}

void TestCloudDisk::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    Globals::setScreenGeometryOverride(QRect());
    delete m_app;
}

void TestCloudDisk::scriptUserInfo(const QString &nickname, const QString &headimgurl, int delayMs)
{
    QJsonObject data{{"nickname", nickname}, {"headimgurl", headimgurl}};
    QJsonObject reply{{"code", 0}, {"msg", "success"}, {"data", data}};
    QVERIFY(m_web.control(QStringLiteral("reply"), {{"path", kUserInfoPath}, {"json", reply}}));
    if (delayMs > 0)
        QVERIFY(m_web.setFault({{"mode", "delay"}, {"path", kUserInfoPath}, {"delayMs", delayMs}}));
}

int TestCloudDisk::requestsTo(const QString &path) const
{
    int n = 0;
    for (const QJsonValue &v : m_web.requestLog())
        n += v.toObject().value(QStringLiteral("path")).toString() == path ? 1 : 0;
    return n;
}

int TestCloudDisk::logCount(const QString &text) const
{
    return appLog(m_app->path()).mid(m_logBefore.size()).count(text.toUtf8());
}

int TestCloudDisk::bridgeMethod(WebEngineView *w, const char *signature)
{
    for (QObject *o : pageOf(w)->findChildren<QObject *>()) {
        if (QLatin1String(o->metaObject()->className()) == QLatin1String("WebBridge"))
            return o->metaObject()->indexOfMethod(signature);
    }
    return -1;
}

WebEngineView *TestCloudDisk::openWindow(int source)
{
    m_window.reset(new WebEngineView);
    m_window->setLoginSource(source);
    m_window->move(384, 216);
    m_window->showCloudDisk();
    if (!QTest::qWaitForWindowExposed(m_window.get()) || !waitForPage(QStringLiteral("/clouddisk/embeddedLogin")))
        return nullptr;
    return m_window.get();
}

QVariant TestCloudDisk::js(const QString &script)
{
    QVariant result;
    bool done = false;
    pageOf(m_window.get())->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    waitUntil([&] { return done; }, 10000);
    return result;
}

bool TestCloudDisk::waitForPage(const QString &path)
{
    return waitUntil(
        [&] {
            return m_window->webView() && pageOf(m_window.get())->url().path().endsWith(path) &&
                   js(QStringLiteral("window.bridgeReady === true && document.readyState === 'complete'")).toBool();
        },
        20000);
}

bool TestCloudDisk::loginThroughPage(const QString &unionid, const QString &token)
{
    js(QStringLiteral("document.getElementById('unionid').value = %1; document.getElementById('token').value = %2;"
                      "document.getElementById('login').click();")
           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{unionid}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                QString::fromUtf8(QJsonDocument(QJsonArray{token}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    return waitForPage(QStringLiteral("/clouddisk/disk"));
}

void TestCloudDisk::engineStartsWhenFirstShown()
{
    WebEngineView window;
    QCOMPARE(window.webView(), nullptr);
    QCOMPARE(engineProcesses(), 0);
    QVERIFY(!moduleLoaded());
    QCOMPARE(window.size(), QSize(1152, 648));
    m_window.reset(new WebEngineView);
    m_window->showCloudDisk();
    QVERIFY(m_window->webView());
    QVERIFY(moduleLoaded());
    QCOMPARE(m_window->webView()->metaObject()->className(), "WebView");
    QVERIFY(waitForPage(QStringLiteral("/clouddisk/embeddedLogin")));
    QCOMPARE(pageOf(m_window.get())->url().query(), QStringLiteral("v=4.4.5"));
    QVERIFY(engineProcesses() > 0);
}

void TestCloudDisk::loginThroughPage_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<int>("byBoard");
    QTest::addColumn<int>("byRecord");
    QTest::newRow("start bar cloud-disk button") << 1 << true << 0 << 0;
    QTest::newRow("whiteboard login") << 2 << false << 1 << 0;
    QTest::newRow("login before recording") << 3 << false << 0 << 1;
}

void TestCloudDisk::loginThroughPage()
{
    QFETCH(int, source);
    QFETCH(bool, staysOpen);
    QFETCH(int, byBoard);
    QFETCH(int, byRecord);
    WebEngineView *w = openWindow(source);
    QVERIFY(w);
    QSignalSpy board(w, &WebEngineView::sig_loginSuccessedByBoard);
    QSignalSpy record(w, &WebEngineView::sig_loginSuccessedByRecord);
    QSignalSpy info(w, &WebEngineView::sig_loginUserInformation);

    QVERIFY(loginThroughPage(QStringLiteral("u-1001"), QStringLiteral("tok-1")));
    QCOMPARE(LoginUser::getUserLoginWXId(), QStringLiteral("u-1001"));
    QCOMPARE(tokenOf(w), QStringLiteral("tok-1"));
    QCOMPARE(logCount(QStringLiteral("CloudDisk  <getJsRetWxID> >> logged in")), 1);
    QCOMPARE(w->isVisible(), staysOpen);
    QCOMPARE(board.count(), byBoard);
    QCOMPARE(record.count(), byRecord);
    QVERIFY(child<QWidget>(w, "widget_leftList")->isVisibleTo(w));
    QCOMPARE(w->size(), QSize(1152, 648));

    // The user information (type 6) and the avatar.
    QVERIFY(waitUntil([&] { return info.count() == 1; }, 10000));
    QCOMPARE(info.at(0).at(0).toBool(), true);
    QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("Ms Zhang Wei"));
    const QPixmap avatar = info.at(0).at(2).value<QPixmap>();
    QCOMPARE(avatar.size(), QSize(80, 80));
    // The picture's own blue inside the frame, transparent corners.
    const QColor inside = avatar.toImage().pixelColor(15, 40);
    QVERIFY2(inside.blue() > 200 && inside.red() < 150, qPrintable(inside.name()));
    QCOMPARE(avatar.toImage().pixelColor(1, 1).alpha(), 0);
    QCOMPARE(child<QLabel>(w, "label_nickName")->text(), QStringLiteral("Ms Zhang Wei"));
    QVERIFY(!child<QLabel>(w, "label_headPortrait")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(requestsTo(QString::fromLatin1(kUserInfoPath)), 1);
    QCOMPARE(requestsTo(QStringLiteral("/clouddisk/avatar.png")), 1);
    // Neither the account nor the name reaches the log.
    QCOMPARE(logCount(QStringLiteral("u-1001")), 0);
    QCOMPARE(logCount(QStringLiteral("Zhang")), 0);
    for (const QJsonValue &v : m_web.requestLog()) {
        if (v.toObject().value(QStringLiteral("path")).toString() == QLatin1String(kUserInfoPath))
            QCOMPARE(LocalServerProcess::body(v.toObject()), QByteArray("unionid=u-1001"));
    }

    // Logout from the page clears the user and tells the start bar.
    js(QStringLiteral("document.getElementById('logout').click();"));
    QVERIFY(waitForPage(QStringLiteral("/clouddisk/embeddedLogin")));
    QCOMPARE(LoginUser::getUserLoginWXId(), QString());
    QCOMPARE(info.count(), 2);
    QCOMPARE(info.at(1).at(0).toBool(), false);
    QCOMPARE(info.at(1).at(1).toString(), QString());
    QVERIFY(info.at(1).at(2).value<QPixmap>().isNull());
    QVERIFY(!child<QWidget>(w, "widget_leftList")->isVisibleTo(w));
    QCOMPARE(tokenOf(w), QStringLiteral("tok-1")); // kept, as the page asked only to log out
    QCOMPARE(m_browser.urls.size(), 0);
}

void TestCloudDisk::lateUserInfoAfterLogoutIsIgnored()
{
    scriptUserInfo(QStringLiteral("Late"), m_web.baseUrl() + QStringLiteral("/clouddisk/avatar.png"), 1500);
    WebEngineView *w = openWindow(1);
    QVERIFY(w);
    QSignalSpy info(w, &WebEngineView::sig_loginUserInformation);
    QVERIFY(loginThroughPage(QStringLiteral("u-late"), QStringLiteral("t")));
    js(QStringLiteral("document.getElementById('logout').click();"));
    QVERIFY(waitForPage(QStringLiteral("/clouddisk/embeddedLogin")));
    QVERIFY(waitUntil([&] { return requestsTo(QString::fromLatin1(kUserInfoPath)) == 1; }, 5000));
    QTest::qWait(2000);
    QCOMPARE(info.count(), 1); // the logout only
    QCOMPARE(info.at(0).at(0).toBool(), false);
    QCOMPARE(child<QLabel>(w, "label_nickName")->text(), QString());
}

void TestCloudDisk::incompleteUserInfoStaysOutOfTheLog_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("headImage");
    QTest::addColumn<QString>("line");
    QTest::newRow("no head image") << "Ms Li Na" << false << "answer without head image address";
    QTest::newRow("no nickname") << "" << true << "answer without nickname";
    QTest::newRow("neither") << "" << false << "answer without nickname and head image address";
}

// An answer that cannot be shown is logged by what it lacks, never by what it holds.
void TestCloudDisk::incompleteUserInfoStaysOutOfTheLog()
{
    QFETCH(QString, nickname);
    QFETCH(bool, headImage);
    QFETCH(QString, line);
    const QString avatar = m_web.baseUrl() + QStringLiteral("/clouddisk/avatar.png");
    QVERIFY(m_web.reset()); // drops the complete answer scripted for every test
    scriptUserInfo(nickname, headImage ? avatar : QString());
    WebEngineView *w = openWindow(1);
    QVERIFY(w);
    QSignalSpy info(w, &WebEngineView::sig_loginUserInformation);
    QVERIFY(loginThroughPage(QStringLiteral("u-2002"), QStringLiteral("tok")));
    QVERIFY(waitUntil([&] { return logCount(QStringLiteral("GetUserInfoRequestFinished: ")) == 1; }, 10000));
    QCOMPARE(logCount(QStringLiteral("GetUserInfoRequestFinished: ") + line), 1);
    QCOMPARE(logCount(QStringLiteral("u-2002")), 0);
    QCOMPARE(logCount(QStringLiteral("Li Na")), 0);
    QCOMPARE(logCount(QStringLiteral("avatar")), 0);
    QCOMPARE(info.count(), 0);
    QCOMPARE(LoginUser::getUserLoginWXId(), QStringLiteral("u-2002"));
}

void TestCloudDisk::loginWithoutUnionidRefused_data()
{
    QTest::addColumn<bool>("throughPage");
    QTest::addColumn<QString>("argument");
    QTest::newRow("page, empty account") << true << QString();
    QTest::newRow("no unionid member") << false << QStringLiteral("{\"token\":\"t\"}");
    QTest::newRow("unionid not a string") << false << QStringLiteral("{\"unionid\":5,\"token\":\"t\"}");
    QTest::newRow("no JSON") << false << QStringLiteral("unionid=u-1001");
}

void TestCloudDisk::loginWithoutUnionidRefused()
{
    QFETCH(bool, throughPage);
    QFETCH(QString, argument);
    WebEngineView *w = openWindow(3);
    QVERIFY(w);
    QSignalSpy record(w, &WebEngineView::sig_loginSuccessedByRecord);
    QSignalSpy info(w, &WebEngineView::sig_loginUserInformation);
    if (throughPage) {
        js(QStringLiteral("document.getElementById('unionid').value = ''; document.getElementById('login').click();"));
        QVERIFY(waitUntil([&] { return logCount(QStringLiteral("without unionid")) > 0; }, 10000));
    } else {
        QVERIFY(callPage(w, "getJsRetWxID", argument));
    }
    QTest::qWait(300);
    QCOMPARE(logCount(QStringLiteral("CloudDisk  <getJsRetWxID> >> a login without unionid is refused")), 1);
    QCOMPARE(LoginUser::getUserLoginWXId(), QString());
    QCOMPARE(tokenOf(w), QString());
    QCOMPARE(record.count(), 0);
    QVERIFY(w->isVisible());
    QVERIFY(!child<QWidget>(w, "widget_leftList")->isVisibleTo(w));
    QCOMPARE(info.count(), 0);
    QCOMPARE(requestsTo(QString::fromLatin1(kUserInfoPath)), 0);
}

// Calls that reach the bridge while the page shown is not of the configured cloud disk (here:
// the configuration names another one meanwhile) are refused, each with a line.
void TestCloudDisk::callsWithoutACloudDiskPageRefused()
{
    WebEngineView *w = openWindow(3);
    QVERIFY(w);
    QSignalSpy record(w, &WebEngineView::sig_loginSuccessedByRecord);
    QSignalSpy info(w, &WebEngineView::sig_loginUserInformation);
    const QString ini = m_app->filePath(QStringLiteral("deployment.ini"));
    auto setCloudDisk = [&ini](const QString &base) {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Deployment/CloudDiskBaseUrl"), base);
    };
    setCloudDisk(m_other.baseUrl());
    QVERIFY(callPage(w, "getJsRetWxID", QStringLiteral("{\"unionid\":\"u-evil\",\"token\":\"t\"}")));
    QVERIFY(callPage(w, "recieveJsMessage", QStringLiteral("127.0.0.1:9/x")));
    QVERIFY(callPage(w, "recieveJsMessage", QStringLiteral("logout")));
    QVERIFY(callPage(w, "getShowNomalCommond", QStringLiteral("fullScreen")));
    setCloudDisk(m_web.baseUrl());
    QCOMPARE(
        logCount(QStringLiteral("CloudDisk  <getJsRetWxID> >> refused a call from another origin: ") + m_web.baseUrl()),
        1);
    QCOMPARE(logCount(QStringLiteral("refused a call from another origin")), 4);
    QCOMPARE(LoginUser::getUserLoginWXId(), QString());
    QCOMPARE(tokenOf(w), QString());
    QCOMPARE(record.count(), 0);
    QCOMPARE(m_browser.urls.size(), 0);
    QVERIFY(!w->isWebViewDetached());
    QCOMPARE(info.count(), 0);
    QCOMPARE(requestsTo(QString::fromLatin1(kUserInfoPath)), 0);

    // The cloud disk's own page is answered.
    QVERIFY(loginThroughPage(QStringLiteral("u-1001"), QStringLiteral("t")));
    QCOMPARE(record.count(), 1);
}

void TestCloudDisk::framesGetNoAnswer_data()
{
    QTest::addColumn<bool>("otherOrigin");
    QTest::newRow("frame of another site") << true;
    QTest::newRow("frame of the cloud disk") << false;
}

// A cloud-disk page holding a frame: the frame reaches no part of the bridge, neither straight
// through a transport nor through the page around it. Only the page itself is answered.
void TestCloudDisk::framesGetNoAnswer()
{
    QFETCH(bool, otherOrigin);
    WebEngineView *w = openWindow(3);
    QVERIFY(w);
    QSignalSpy record(w, &WebEngineView::sig_loginSuccessedByRecord);
    const int method = bridgeMethod(w, "getJsRetWxID(QVariant)");
    QVERIFY(method >= 0);
    const QString frame = (otherOrigin ? m_other.baseUrl() : m_web.baseUrl()) +
                          QStringLiteral("/clouddisk/frameCaller?method=%1").arg(method);
    QUrl framed(m_web.baseUrl() + QStringLiteral("/clouddisk/framed"));
    framed.setQuery(QUrlQuery{{QStringLiteral("frame"), QString::fromLatin1(QUrl::toPercentEncoding(frame))}});
    pageOf(w)->load(framed);
    QVERIFY(waitForPage(QStringLiteral("/clouddisk/framed")));
    QVERIFY(waitUntil([&] { return js(QStringLiteral("window.frameReports.length")).toInt() == 1; }, 10000));
    QTest::qWait(500);
    QCOMPARE(LoginUser::getUserLoginWXId(), QString());
    QCOMPARE(record.count(), 0);
    QCOMPARE(tokenOf(w), QString());
    QCOMPARE(logCount(QStringLiteral("<getJsRetWxID>")), 0);
    QCOMPARE(requestsTo(QString::fromLatin1(kUserInfoPath)), 0);
    // The frame finds no transport of the bridge at all.
    QCOMPARE(js(QStringLiteral("window.frameReports[0].transport")).toBool(), false);

    // The page of the cloud disk around it is answered.
    js(QStringLiteral("call('getJsRetWxID', JSON.stringify({unionid: 'u-page', token: 't'}));"));
    QVERIFY(waitUntil([&] { return record.count() == 1; }, 10000));
    QCOMPARE(LoginUser::getUserLoginWXId(), QStringLiteral("u-page"));
}

void TestCloudDisk::leavingPageOfAnotherOriginGetsNoAnswer()
{
    WebEngineView *w = openWindow(3);
    QVERIFY(w);
    QSignalSpy record(w, &WebEngineView::sig_loginSuccessedByRecord);
    const int method = bridgeMethod(w, "getJsRetWxID(QVariant)");
    QVERIFY(method >= 0);
    // The cloud disk answers slowly: the page being left lives on meanwhile.
    QVERIFY(m_web.setFault({{"mode", "delay"}, {"path", "/clouddisk/embeddedLogin"}, {"delayMs", 2000}}));
    QUrl leaving(m_other.baseUrl() + QStringLiteral("/clouddisk/away"));
    leaving.setQuery(QUrlQuery{
        {QStringLiteral("to"),
         QString::fromLatin1(QUrl::toPercentEncoding(m_web.baseUrl() + QStringLiteral("/clouddisk/embeddedLogin")))},
        {QStringLiteral("method"), QString::number(method)}});
    pageOf(w)->load(leaving);
    const bool shown = waitUntil(
        [&] {
            return pageOf(w)->url().path() == QLatin1String("/clouddisk/away") &&
                   js(QStringLiteral("document.readyState === 'complete'")).toBool();
        },
        5000);
    if (shown)
        js(QStringLiteral("document.getElementById('go').click();"));
    QTest::qWait(3000);
    QCOMPARE(LoginUser::getUserLoginWXId(), QString());
    QCOMPARE(record.count(), 0);
    QCOMPARE(logCount(QStringLiteral("<getJsRetWxID>")), 0);
    QVERIFY(!shown);
    QCOMPARE(m_browser.urls.value(0), leaving);
}

void TestCloudDisk::pageStaysOnTheCloudDisk_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("link") << "link";
    QTest::newRow("script") << "script";
    QTest::newRow("the program's own load") << "load";
}

// The main frame never leaves the cloud disk: another address goes to the system browser and
// the page stays, its bridge still answering.
void TestCloudDisk::pageStaysOnTheCloudDisk()
{
    QFETCH(QString, how);
    WebEngineView *w = openWindow(3);
    QVERIFY(w);
    QSignalSpy record(w, &WebEngineView::sig_loginSuccessedByRecord);
    const QString elsewhere = m_other.baseUrl() + QStringLiteral("/clouddisk/embeddedLogin");
    QUrl away(m_web.baseUrl() + QStringLiteral("/clouddisk/away"));
    away.setQuery(QUrlQuery{{QStringLiteral("to"), QString::fromLatin1(QUrl::toPercentEncoding(elsewhere))}});
    pageOf(w)->load(away);
    QVERIFY(waitForPage(QStringLiteral("/clouddisk/away")));
    const QString pageId = js(QStringLiteral("window.pageId")).toString();
    if (how == QLatin1String("link"))
        js(QStringLiteral("document.getElementById('link').click();"));
    else if (how == QLatin1String("script"))
        js(QStringLiteral("document.getElementById('go').click();"));
    else
        pageOf(w)->load(QUrl(elsewhere));
    QVERIFY(waitUntil([&] { return m_browser.urls.size() == 1; }, 10000));
    QCOMPARE(m_browser.urls.at(0), QUrl(elsewhere));
    QTest::qWait(500);
    QCOMPARE(pageOf(w)->url().path(), QStringLiteral("/clouddisk/away"));
    QCOMPARE(js(QStringLiteral("window.pageId")).toString(), pageId);
    QCOMPARE(m_other.requestLog().size(), 0);
    QCOMPARE(logCount(QStringLiteral("CloudDisk >> opened in the browser: ") + elsewhere), 1);
    js(QStringLiteral("call('getJsRetWxID', JSON.stringify({unionid: 'u-away', token: 't'}));"));
    QVERIFY(waitUntil([&] { return record.count() == 1; }, 10000));
}

void TestCloudDisk::externalBrowserAddress()
{
    WebEngineView *w = openWindow(1);
    QVERIFY(w);
    auto *button = child<QToolButton>(w, "toolButton_externalBrowser");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_browser.urls.size(), 1);
    QCOMPARE(m_browser.urls.at(0), QUrl(m_web.baseUrl()));

    const QString token = QStringLiteral("t0k&n=1#a b+c/d%?");
    QVERIFY(loginThroughPage(QStringLiteral("u-1001"), token));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_browser.urls.size(), 2);
    const QUrl url = m_browser.urls.at(1);
    QCOMPARE(
        url.toEncoded(),
        (m_web.baseUrl() + QStringLiteral("/clouddisk/cloud-disk?t=t0k%26n%3D1%23a%20b%2Bc%2Fd%25%3F")).toLatin1());
    // The page the browser opens gets the token whole.
    const HttpResult page = httpRequest("GET", QString::fromLatin1(url.toEncoded()));
    QCOMPARE(page.status, 200);
    QVERIFY2(page.body.contains("<div id=\"token\">t0k&amp;n=1#a b+c/d%?</div>"), page.body.constData());

    // An address from the page opens in the browser behind "http://".
    js(QStringLiteral("document.getElementById('open').click();"));
    QVERIFY(waitUntil([&] { return m_browser.urls.size() == 3; }, 5000));
    QCOMPARE(m_browser.urls.at(2), QUrl(m_web.baseUrl() + QStringLiteral("/clouddisk/cloud-disk")));
    QCOMPARE(logCount(QStringLiteral("CloudDisk recieveJsMessage >> from Js data: ") + m_web.baseUrl() +
                      QStringLiteral("/clouddisk/cloud-disk")),
             1);
    // No token or query reaches the log.
    QCOMPARE(logCount(QStringLiteral("t0k")), 0);
}

void TestCloudDisk::signOutButton()
{
    WebEngineView *w = openWindow(1);
    QVERIFY(w);
    QSignalSpy info(w, &WebEngineView::sig_loginUserInformation);
    QVERIFY(loginThroughPage(QStringLiteral("u-1001"), QStringLiteral("tok")));
    QVERIFY(waitUntil([&] { return info.count() == 1; }, 10000));
    auto *signOut = child<QPushButton>(w, "pushButton_signout");
    QVERIFY(signOut->isVisible());
    QCOMPARE(signOut->geometry(), QRect(40, child<QWidget>(w, "widget_leftList")->height() - 40, 88, 26));
    QTest::mouseClick(signOut, Qt::LeftButton);
    QCOMPARE(LoginUser::getUserLoginWXId(), QString());
    QCOMPARE(tokenOf(w), QString());
    QCOMPARE(info.count(), 2);
    QCOMPARE(info.at(1).at(0).toBool(), false);
    QVERIFY(!child<QWidget>(w, "widget_leftList")->isVisibleTo(w));
    QVERIFY(waitForPage(QStringLiteral("/clouddisk/embeddedLogin")));
    QTest::mouseClick(child<QToolButton>(w, "toolButton_externalBrowser"), Qt::LeftButton);
    QCOMPARE(m_browser.urls.value(0), QUrl(m_web.baseUrl()));
}

void TestCloudDisk::download_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("complete") << false;
    QTest::newRow("connection cut") << true;
}

void TestCloudDisk::download()
{
    QFETCH(bool, cut);
    QVERIFY(waitUntil([] { return downloadTip() == nullptr; }, 7000));
    QTemporaryDir folder;
    WebEngineView *w = openWindow(1);
    QVERIFY(w);
    QVERIFY(loginThroughPage(QStringLiteral("u-1001"), QStringLiteral("tok")));
    if (cut)
        QVERIFY(m_web.setFault({{"mode", "cut"}, {"path", "/clouddisk/files/"}}));
    const QString target = folder.filePath(QStringLiteral("chosen/notes-copy.txt"));
    QDir().mkpath(folder.filePath(QStringLiteral("chosen")));
    answerSaveDialog(target);
    js(QStringLiteral("document.getElementById('download').click();"));
    QVERIFY(waitUntil([] { return downloadTip() != nullptr; }, 20000));
    // "Save as" stood in the middle of the screen, as every other window.
    const QPoint saveOff = g_saveDialogPlace.center() - QGuiApplication::primaryScreen()->geometry().center();
    QVERIFY2(!g_saveDialogPlace.isEmpty() && qAbs(saveOff.x()) <= 1 && qAbs(saveOff.y()) <= 1,
             qPrintable(QStringLiteral("save as at %1,%2 %3x%4")
                            .arg(g_saveDialogPlace.x())
                            .arg(g_saveDialogPlace.y())
                            .arg(g_saveDialogPlace.width())
                            .arg(g_saveDialogPlace.height())));
    auto *text = child<QLabel>(downloadTip(), "downloadTipText");
    QCOMPARE(downloadTip()->size(), QSize(580, 70));
    // In the middle of the screen, where the X server shows it (not at the corner where a server
    // without a window manager leaves a window nobody placed).
    XWindowTree x;
    QVERIFY(waitUntil([&] { return downloadTip() && x.isViewable(downloadTip()); }, 5000));
    const QRect tip = x.geometry(downloadTip());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint off = tip.topLeft() - QPoint((screen.width() - tip.width()) / 2, (screen.height() - tip.height()) / 2);
    QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
             qPrintable(QStringLiteral("tip at %1,%2").arg(tip.x()).arg(tip.y())));
    if (cut) {
        QCOMPARE(text->text(), target + QStringLiteral(" download failed"));
        QCOMPARE(logCount(QStringLiteral("CloudDisk >> Download failed: ") + target), 1);
    } else {
        QCOMPARE(text->text(), target + QStringLiteral(" is download successed"));
        QCOMPARE(readFile(target), expectedDownload());
        QVERIFY(keepScreenshot(downloadTip(), QStringLiteral("clouddisk_download_tip_en")));
    }
    QCOMPARE(logCount(QStringLiteral("CloudDisk >> Download path: ") + target), 1);
    QVERIFY(waitUntil([] { return downloadTip() == nullptr; }, 7000)); // closes itself
    QCOMPARE(pageOf(w)->url().path(), QStringLiteral("/clouddisk/disk"));

    // No download item outlives the page: the engine's teardown at exit crashes on one.
    QWebEngineProfile *profile = pageOf(w)->page()->profile();
    m_window.reset();
    QTest::qWait(50);
    QCOMPARE(profile->findChildren<QWebEngineDownloadItem *>().size(), 0);
}

void TestCloudDisk::fullScreenAndBack()
{
    WebEngineView *w = openWindow(1);
    QVERIFY(w);
    QVERIFY(loginThroughPage(QStringLiteral("u-1001"), QStringLiteral("tok")));
    const QString pageId = js(QStringLiteral("window.pageId")).toString();
    QVERIFY(!pageId.isEmpty());
    const QRect geometry = w->geometry();
    QCOMPARE(geometry.size(), QSize(1152, 648));
    WebView *view = pageOf(w);
    auto *layout = child<QVBoxLayout>(w, "verticalLayout");

    for (const bool byEscape : {false, true}) {
        js(QStringLiteral("document.getElementById('fullScreen').click();"));
        QVERIFY(waitUntil([&] { return w->isWebViewDetached(); }, 5000));
        QVERIFY(view->isWindow());
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(view->windowState() & Qt::WindowMaximized);
        // The whole screen, also where no window manager maximizes it (the test's display).
        XWindowTree x;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(waitUntil([&] { return x.geometry(view) == screen; }, 5000),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                .arg(x.geometry(view).width())
                                .arg(x.geometry(view).height())
                                .arg(x.geometry(view).x())
                                .arg(x.geometry(view).y())));
        // The page itself is laid out on the whole screen.
        QVERIFY2(waitUntil(
                     [&] {
                         return js(QStringLiteral("window.innerWidth")).toInt() == screen.width() &&
                                js(QStringLiteral("window.innerHeight")).toInt() == screen.height();
                     },
                     5000),
                 qPrintable(js(QStringLiteral("window.innerWidth + 'x' + window.innerHeight")).toString()));
        if (!byEscape) {
            QTest::qWait(500);
            QVERIFY(!x11grab(screen, QStringLiteral("clouddisk_fullscreen")).isNull());
        }
        QVERIFY(!w->isVisible());
        w->showCloudDisk(); // does nothing while detached
        QVERIFY(!w->isVisible());
        if (byEscape) {
            // A real key through the X server to the detached page.
            view->activateWindow();
            QVERIFY(waitUntil([&] { return QApplication::activeWindow() == view; }, 5000));
            QVERIFY(runXdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        } else {
            js(QStringLiteral("document.getElementById('normal').click();"));
        }
        QVERIFY2(waitUntil([&] { return !w->isWebViewDetached(); }, 5000), byEscape ? "escape" : "page");
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(view->parentWidget(), w);
        QCOMPARE(layout->indexOf(view), 1);
        QCOMPARE(w->geometry(), geometry);
        QVERIFY(view->isVisible());
        QCOMPARE(js(QStringLiteral("window.pageId")).toString(), pageId); // not reloaded
        QCOMPARE(view->url().path(), QStringLiteral("/clouddisk/disk"));
    }
    QCOMPARE(logCount(QStringLiteral("CloudDisk  <getShowNomalCommond> >> fullScreen")), 2);
    QCOMPARE(logCount(QStringLiteral("CloudDisk  <getShowNomalCommond> >> normal")), 1);
}

void TestCloudDisk::screenshots_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("en") << false;
    QTest::newRow("cn") << true;
}

void TestCloudDisk::screenshots()
{
    QFETCH(bool, chinese);
    const QString suffix = chinese ? QStringLiteral("cn") : QStringLiteral("en");
    if (chinese)
        Globals::loadChinese();
    WebEngineView *w = openWindow(1);
    QVERIFY(w);
    w->retranslateUI();
    QTest::qWait(500);
    QVERIFY(keepScreenshot(w, QStringLiteral("clouddisk_login_") + suffix));
    QSignalSpy info(w, &WebEngineView::sig_loginUserInformation);
    QVERIFY(loginThroughPage(QStringLiteral("u-1001"), QStringLiteral("tok")));
    QVERIFY(waitUntil([&] { return info.count() == 1; }, 10000));
    QCOMPARE(child<QPushButton>(w, "pushButton_signout")->text(),
             chinese ? QStringLiteral("退出登录") : QStringLiteral("Sign out"));
    QTest::qWait(500);
    QVERIFY(keepScreenshot(w, QStringLiteral("clouddisk_disk_") + suffix));
    Globals::loadEnglish();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BrowserEngineSetup engine;
    SingleInstanceApplication app(argc, argv);
    // The windows go before the application, and the process ends through the engine's own
    // teardown, as the program does.
    TestCloudDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_clouddisk.moc"
