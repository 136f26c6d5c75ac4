// The cloud-disk window's browser view and another account's server on this machine: neither
// the cloud-disk page itself nor a frame in the page is fetched from him (his server's log
// stays empty), the refusal is reported, and the pages of this user's own service still load.
#include "BrowserEngineSetup.h"
#include "Globals.h"
#include "LocalServiceCheck.h"
#include "OtherUser.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"
#include "WebEngineView.h"
#include "WebView.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

class TestCloudDiskStranger : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void nothingOfTheViewReachesHim_data();
    void nothingOfTheViewReachesHim();

private:
    void setCloudDisk(const QString &url);
    QStringList reported();

    std::unique_ptr<TestAppDir> m_app;
    QTemporaryDir m_his;
    LocalServerProcess m_web;      // this user's
    LocalServerProcess m_stranger; // another account's
    std::unique_ptr<WebEngineView> m_window;
    QMutex m_mutex;
    QStringList m_reported;
};

QStringList TestCloudDiskStranger::reported()
{
    QMutexLocker lock(&m_mutex);
    return m_reported;
}

void TestCloudDiskStranger::initTestCase()
{
    QString why;
    if (!OtherUser::available(&why))
        QFAIL(qPrintable(why));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\njs.debug=false"));
    Globals::initGlobals();
    m_app = std::make_unique<TestAppDir>();
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QVERIFY(OtherUser::give(m_his.path()));
    QVERIFY(::chmod(QFile::encodeName(m_his.path()).constData(), 0755) == 0);
    QVERIFY2(m_stranger.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                              {QStringLiteral("--reuid=%1").arg(OtherUser::uid()),
                               QStringLiteral("--regid=%1").arg(OtherUser::gid()), QStringLiteral("--clear-groups"),
                               QStringLiteral("--"), binDir() + QStringLiteral("/web-service"),
                               QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--root"), m_his.path()}),
             qPrintable(m_stranger.output()));
    LocalServiceCheck::setRefusalListener([this](const QString &service, const QString &) {
        QMutexLocker lock(&m_mutex);
        m_reported << service;
    });
    Globals::loadEnglish();
}

void TestCloudDiskStranger::cleanup()
{
    m_window.reset();
    QMutexLocker lock(&m_mutex);
    m_reported.clear();
}

void TestCloudDiskStranger::setCloudDisk(const QString &url)
{
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/CloudDiskBaseUrl"), url);
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), QStringLiteral("http://127.0.0.1:9"));
    ini.sync();
}

void TestCloudDiskStranger::nothingOfTheViewReachesHim_data()
{
    QTest::addColumn<bool>("framed"); // his page is a frame in ours, else the cloud disk is his
    QTest::newRow("the cloud-disk page on his port") << false;
    QTest::newRow("a frame of his in the cloud-disk page") << true;
}

void TestCloudDiskStranger::nothingOfTheViewReachesHim()
{
    QFETCH(bool, framed);
    QVERIFY(m_web.reset());
    QVERIFY(m_stranger.reset());
    setCloudDisk(framed ? m_web.baseUrl() : m_stranger.baseUrl());
    m_window = std::make_unique<WebEngineView>();
    m_window->setLoginSource(3);
    m_window->showCloudDisk();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString his = QStringLiteral("%1:%2").arg(m_stranger.host()).arg(m_stranger.port());
    if (framed) {
        // Our own page loads; then a page of ours with his in a frame.
        QVERIFY(waitUntil([&] { return m_web.requestLog().size() > 0; }, 60000));
        QUrl page(m_web.baseUrl() + QStringLiteral("/clouddisk/framed"));
        page.setQuery(QUrlQuery{{QStringLiteral("frame"),
                                 QString::fromLatin1(QUrl::toPercentEncoding(
                                     m_stranger.baseUrl() + QStringLiteral("/clouddisk/frameCaller?method=1")))}});
        static_cast<WebView *>(m_window->webView())->load(page);
        QVERIFY(waitUntil(
            [&] {
                for (const QJsonValue &r : m_web.requestLog()) {
                    if (r.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/clouddisk/framed"))
                        return true;
                }
                return false;
            },
            60000));
    }
    QVERIFY2(waitUntil([&] { return reported().contains(his); }, 60000), qPrintable(reported().join(QLatin1Char(' '))));
    QCOMPARE(m_stranger.requestLog(), QJsonArray());
}

int main(int argc, char **argv)
{
    BrowserEngineSetup engine;
    SingleInstanceApplication app(argc, argv);
    TestCloudDiskStranger test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_clouddiskstranger.moc"
