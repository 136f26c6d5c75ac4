#include "QuenvaroPage.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// True when the lines hold the expected ones in this order (other lines may come between).
bool inOrder(const QStringList &lines, const QStringList &expected, QString *missing)
{
    int at = 0;
    for (const QString &want : expected) {
        while (at < lines.size() && lines.at(at) != want)
            ++at;
        if (at == lines.size()) {
            *missing = want;
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace

class TestQuenvaroRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void installedClientStarts();
    void listedRunningClientIsNotStartedAgain();
    void missingClientWithoutUrl();
    void filePathAsNumber_data();
    void filePathAsNumber();
    void failedDownloads_data();
    void failedDownloads();
    void closedPortReportsAFailure();
    void downloadThatCannotStartReportsAFailure();
    void downloadInstallAndLaunch();
    void badSignatureNeverRuns_data();
    void badSignatureNeverRuns();
    void refusals_data();
    void refusals();
    void redirects_data();
    void redirects();
    void installerSizeCap_data();
    void installerSizeCap();
    void secondRunWhileBusyIsIgnored();
    void destroyMidDownloadIsPromptAndClean();
    void destroyWhileTheSignatureTricklesIsPrompt();
    void debugLogLines_data();
    void debugLogLines();

private:
    QuenvaroPage m_page;
    // The machine's processes as the plug-in sees them (laid out like /proc): the test's own list,
    // whatever else runs on the machine.
    QTemporaryDir m_processes;
};

void TestQuenvaroRun::initTestCase()
{
    QVERIFY(m_page.makeKeys());
    QVERIFY(m_processes.isValid());
    qputenv("BRASKO_PROC_DIR", QFile::encodeName(m_processes.path()));
}

void TestQuenvaroRun::init()
{
    QVERIFY(m_page.open());
}

void TestQuenvaroRun::cleanup()
{
    m_page.close();
    for (const QString &process : QDir(m_processes.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(m_processes.filePath(process)).removeRecursively();
}

void TestQuenvaroRun::installedClientStarts()
{
    QuenvaroPage::setText(HKEY_CURRENT_USER, u"SOFTWARE\\Mevolan\\Mevolan", u"FilePath", m_page.client());
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "--room \"a b\" x\\\"y \"\"", true), S_OK);
    QCOMPARE(m_page.events(), QStringList({"3,1", "5,0", "0,100"}));
    QTRY_COMPARE(m_page.argvOf("client.argv"), QStringList({"--room", "a b", "x\"y", "", "--"}));
}

void TestQuenvaroRun::listedRunningClientIsNotStartedAgain()
{
    QVERIFY(writeFile(m_processes.filePath(QStringLiteral("4242/stat")), "4242 (Mevolan.exe) S 1 4242 4242 0 -1\n"));
    QVERIFY(writeFile(m_processes.filePath(QStringLiteral("4242/comm")), "Mevolan.exe\n"));
    QuenvaroPage::setText(HKEY_CURRENT_USER, u"SOFTWARE\\Mevolan\\Mevolan", u"FilePath", m_page.client());
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    m_page.pumpUntil(nullptr, 300);
    QCOMPARE(m_page.events(), QStringList({"3,1", "5,0"}));
    QVERIFY(!QFile::exists(m_page.path("client.argv")));
}

void TestQuenvaroRun::missingClientWithoutUrl()
{
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "x", true), S_OK);
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,-1", "4,0"}));
    // A path that does not exist counts as not installed.
    m_page.events().clear();
    QuenvaroPage::setText(HKEY_CURRENT_USER, u"SOFTWARE\\Mevolan", u"FilePath", m_page.path("nothing.exe"));
    QCOMPARE(m_page.run2(QString(), "", "Mevolan", QString()), S_OK);
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,-1", "4,0"}));
}

void TestQuenvaroRun::filePathAsNumber_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("no URL") << QString() << QStringList{"3,0", "1,-1", "4,0"};
    QTest::newRow("with URL: a download") << "/missing" << QStringList{"3,0", "1,0", "1,-404"};
}

void TestQuenvaroRun::filePathAsNumber()
{
    QFETCH(QString, path);
    QFETCH(QStringList, events);
    // The number's bytes, read as text, would name no file; the value does not count at all.
    QuenvaroPage::setNumber(HKEY_CURRENT_USER, u"SOFTWARE\\Mevolan\\Mevolan", u"FilePath", REG_DWORD, 0x2f);
    QCOMPARE(m_page.run2(path.isNull() ? QString() : m_page.url(path), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= events.size(); }, kWorkTimeoutMs));
    m_page.pumpUntil(nullptr, 200);
    QCOMPARE(m_page.events(), events);
    QCOMPARE(m_page.server().requests("/missing"), path.isNull() ? 0 : 1);
    QVERIFY(!QFile::exists(m_page.path("client.argv")));
}

void TestQuenvaroRun::failedDownloads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("last");
    QTest::newRow("403") << "/forbidden"
                         << "1,-403";
    QTest::newRow("404") << "/missing"
                         << "1,-404";
    QTest::newRow("500") << "/error"
                         << "1,-500";
    QTest::newRow("dropped") << "/drop"
                             << "1,-200";
}

void TestQuenvaroRun::failedDownloads()
{
    QFETCH(QString, path);
    QFETCH(QString, last);
    QCOMPARE(m_page.run2(m_page.url(path), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= 3; }, kWorkTimeoutMs));
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0", last}));
    QCOMPARE(m_page.privateFiles(), QStringList());
}

void TestQuenvaroRun::closedPortReportsAFailure()
{
    // Nobody listens there: no response at all after "download started".
    const int port = m_page.server().port();
    m_page.stopServer();
    QCOMPARE(m_page.run2(QStringLiteral("https://127.0.0.1:%1/x").arg(port), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= 3; }, kWorkTimeoutMs));
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0", "1,-1"}));
    QCOMPARE(m_page.privateFiles(), QStringList());
    // No longer busy: the next call is accepted.
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    QCOMPARE(m_page.events().mid(3), QStringList({"3,0", "1,-1", "4,0"}));
}

void TestQuenvaroRun::downloadThatCannotStartReportsAFailure()
{
    QCOMPARE(m_page.run2(m_page.url("/missing"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= 3; }, kWorkTimeoutMs));
    // The private folder is gone (a cleaner of the temporary folder took it): the installer's file
    // cannot be made, and the page hears so instead of waiting for ever.
    QDir tmp(m_page.path("tmp"));
    for (const QString &folder : tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(QDir(tmp.filePath(folder)).removeRecursively());
    m_page.events().clear();
    QCOMPARE(m_page.run2(m_page.url("/ok"), "Mevolan", "Mevolan", ""), S_OK);
    m_page.pumpUntil(nullptr, 300);
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,-1", "4,0"}));
    QCOMPARE(m_page.server().requests("/ok"), 0);
    // Not left busy.
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    QCOMPARE(m_page.events().mid(3), QStringList({"3,0", "1,-1", "4,0"}));
}

void TestQuenvaroRun::downloadInstallAndLaunch()
{
    QVERIFY(m_page.serveSignedInstaller("setup.exe"));
    QCOMPARE(m_page.run2(m_page.url("/files/setup.exe?v=2"), "Mevolan", "Mevolan", "--join 42"), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().contains("0,100"); }, kWorkTimeoutMs));
    const QStringList events = m_page.events();
    QCOMPARE(events.mid(0, 6), QStringList({"3,0", "1,0", "1,1", "2,0", "2,3", "3,0"}));
    QCOMPARE(events.mid(events.size() - 3), QStringList({"3,1", "5,0", "0,100"}));
    for (const QString &event : events.mid(5, events.size() - 8))
        QCOMPARE(event, QStringLiteral("3,0"));
    QCOMPARE(m_page.argvOf("installer.argv"), QStringList({"/silent", "/verysilent", "/norestart"}));
    QTRY_COMPARE(m_page.argvOf("client.argv"), QStringList({"--join", "42", "--"}));
    QCOMPARE(m_page.privateFiles(), QStringList());
    // The signature came from beside the installer, its query kept.
    QCOMPARE(m_page.server().requests("/files/setup.exe.sig"), 1);
}

void TestQuenvaroRun::badSignatureNeverRuns_data()
{
    QTest::addColumn<QString>("signature");
    QTest::newRow("unsigned") << "";
    QTest::newRow("other key") << "other";
    QTest::newRow("garbage") << "garbage";
}

void TestQuenvaroRun::badSignatureNeverRuns()
{
    QFETCH(QString, signature);
    const QByteArray installer = m_page.installer();
    m_page.server().serve("setup.exe", installer.toStdString());
    if (signature == "other")
        m_page.server().serve("setup.exe.sig", m_page.signatureOf(installer, true).toStdString());
    else if (signature == "garbage")
        m_page.server().serve("setup.exe.sig", std::string(64, 'g'));
    QCOMPARE(m_page.run2(m_page.url("/files/setup.exe"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= 5; }, kWorkTimeoutMs));
    m_page.pumpUntil(nullptr, 300);
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0", "1,1", "2,0", "2,-100"}));
    QCOMPARE(m_page.privateFiles(), QStringList());
    QVERIFY(!QFile::exists(m_page.path("installer.argv")));
}

void TestQuenvaroRun::refusals_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QStringList>("events");
    const QString longText(260, 'a');
    QTest::newRow("product not allowed") << ""
                                         << "Other"
                                         << "Tool"
                                         << "" << QStringList();
    QTest::newRow("key path escape") << ""
                                     << "Mevolan\\..\\x"
                                     << "Mevolan"
                                     << "" << QStringList();
    QTest::newRow("null product") << ""
                                  << "Mevolan" << QString() << "" << QStringList();
    QTest::newRow("long command line") << ""
                                       << "Mevolan"
                                       << "Mevolan" << longText << QStringList();
    QTest::newRow("long url") << "https://127.0.0.1/" + longText << "Mevolan"
                              << "Mevolan"
                              << "" << QStringList();
    QTest::newRow("plain http") << "http://127.0.0.1:%1/ok"
                                << "Mevolan"
                                << "Mevolan"
                                << "" << QStringList{"3,0", "1,-1", "4,0"};
    QTest::newRow("host not allowed") << "https://localhost:%1/ok"
                                      << "Mevolan"
                                      << "Mevolan"
                                      << "" << QStringList{"3,0", "1,-1", "4,0"};
}

void TestQuenvaroRun::refusals()
{
    QFETCH(QString, url);
    QFETCH(QString, group);
    QFETCH(QString, product);
    QFETCH(QString, cmd);
    QFETCH(QStringList, events);
    QuenvaroPage::setText(HKEY_CURRENT_USER, u"SOFTWARE\\Other\\Tool", u"FilePath", m_page.client());
    if (url.contains("%1"))
        url = url.arg(m_page.server().port());
    QCOMPARE(m_page.run2(url, group, product, cmd), S_OK);
    m_page.pumpUntil(nullptr, 1500);
    QCOMPARE(m_page.events(), events);
    QCOMPARE(m_page.server().requests("/ok"), 0);
    QVERIFY(!QFile::exists(m_page.path("client.argv")));
}

void TestQuenvaroRun::redirects_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("okRequests");
    // On the host list: followed (the /ok body is no signed installer).
    QTest::newRow("hop on the list") << "/redirect" << QStringList{"3,0", "1,0", "1,1", "2,0", "2,-100"} << 1;
    // To the same server under the name "localhost", which is not on the list: not followed.
    QTest::newRow("hop off the list") << "/away" << QStringList{"3,0", "1,0", "1,-302"} << 0;
}

void TestQuenvaroRun::redirects()
{
    QFETCH(QString, path);
    QFETCH(QStringList, events);
    QFETCH(int, okRequests);
    QCOMPARE(m_page.run2(m_page.url(path), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= events.size(); }, kWorkTimeoutMs));
    m_page.pumpUntil(nullptr, 300);
    QCOMPARE(m_page.events(), events);
    QCOMPARE(m_page.server().requests("/ok"), okRequests);
    QCOMPARE(m_page.privateFiles(), QStringList());
}

void TestQuenvaroRun::installerSizeCap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QStringList>("events");
    const QStringList refused{"3,0", "1,0", "1,-200"};
    const QStringList downloaded{"3,0", "1,0", "1,1", "2,0", "2,-100"};
    QTest::newRow("length above") << "/ok" << int(REG_DWORD) << 999 << refused;
    QTest::newRow("stream above") << "/nolength" << int(REG_DWORD) << 999 << refused;
    QTest::newRow("length at") << "/ok" << int(REG_QWORD) << 1000 << downloaded;
    QTest::newRow("stream at") << "/nolength" << int(REG_DWORD) << 1000 << downloaded;
}

void TestQuenvaroRun::installerSizeCap()
{
    QFETCH(QString, path);
    QFETCH(int, type);
    QFETCH(int, cap);
    QFETCH(QStringList, events);
    QuenvaroPage::setNumber(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quenvaro", u"MaxInstallerSize", DWORD(type), quint64(cap));
    QCOMPARE(m_page.run2(m_page.url(path), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= events.size(); }, kWorkTimeoutMs));
    m_page.pumpUntil(nullptr, 300);
    QCOMPARE(m_page.events(), events);
    QCOMPARE(m_page.privateFiles(), QStringList());
}

void TestQuenvaroRun::secondRunWhileBusyIsIgnored()
{
    QCOMPARE(m_page.run2(m_page.url("/slow"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().size() >= 2; }, kWorkTimeoutMs));
    QCOMPARE(m_page.run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    m_page.pumpUntil(nullptr, 500);
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0"}));
}

void TestQuenvaroRun::destroyMidDownloadIsPromptAndClean()
{
    const int threadsBefore = threadCount();
    QCOMPARE(m_page.run2(m_page.url("/slow"), "Mevolan", "Mevolan", ""), S_OK);
    m_page.pumpUntil(nullptr, 1500);
    QVERIFY(threadCount() > threadsBefore);
    QCOMPARE(m_page.canUnloadNow(), S_FALSE);
    QElapsedTimer clock;
    clock.start();
    m_page.releaseControl();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(threadCount(), threadsBefore);
    QCOMPARE(m_page.canUnloadNow(), S_OK);
    QCOMPARE(m_page.privateFiles(), QStringList());
}

void TestQuenvaroRun::destroyWhileTheSignatureTricklesIsPrompt()
{
    // The installer comes at once; its signature one byte a second.
    const QByteArray installer = m_page.installer();
    m_page.server().serve("setup.exe", installer.toStdString());
    m_page.server().serveTrickle("setup.exe.sig", m_page.signatureOf(installer).left(5).toStdString());
    QCOMPARE(m_page.run2(m_page.url("/files/setup.exe"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.server().requests("/files/setup.exe.sig") == 1; }, kWorkTimeoutMs));
    m_page.pumpUntil(nullptr, 1200);
    QCOMPARE(m_page.events(), QStringList({"3,0", "1,0", "1,1", "2,0"}));
    QElapsedTimer clock;
    clock.start();
    m_page.releaseControl();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_page.canUnloadNow(), S_OK);
    QCOMPARE(m_page.privateFiles(), QStringList());
    QVERIFY(!QFile::exists(m_page.path("installer.argv")));
}

void TestQuenvaroRun::debugLogLines_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("lines");
    const QStringList start{"插件初始化成功",
                            "RUN2调用成功",
                            "Run:CheckRun.",
                            "not have app",
                            "OnRunState--state:3,progress:0",
                            "local has not app.",
                            "CHzRunWndEx::DownLoadFile",
                            "add download task to list.",
                            "CHzRunWndEx::ShowMessage",
                            "Download App...",
                            "OnRunState--state:1,progress:0",
                            "CHzRunWndEx::OnAfterDownloadConnected",
                            "CHzRunWndEx::OnAfterDownloadFinish",
                            "CHzRunWndEx::UpdateDownLoadStatus",
                            "CHzRunWndEx::AcceptReceivedData"};
    const QString length = QString::number(readFile(QStringLiteral(INSTALLER_FIXTURE)).size());
    QTest::newRow("installed and started")
        << "/files/setup.exe"
        << "0,100"
        << start + QStringList{"CHzRunWndEx::SetProgress:100",
                               "CHzRunWndEx::FinishUpdateStatus",
                               "Download length : " + length + ",nDownload : " + length,
                               "Success 1",
                               "http down sucess.",
                               "OnRunState--state:1,progress:1",
                               "CHzRunWndEx::InstallFile",
                               "OnRunState--state:2,progress:0",
                               "download success. run install app success.",
                               "CHzRunWndEx::ShowMessage",
                               "Install App...",
                               "OnRunState--state:2,progress:3",
                               "OnTimer:CheckRun .",
                               "Open成功",
                               "OnRunState--state:3,progress:1",
                               "OnTimer:CheckRun success.",
                               "OnRunState--state:5,progress:0",
                               "CHzRunWndEx::SetProgress:100",
                               "OnRunState--state:0,progress:100"};
    QTest::newRow("not found") << "/missing"
                               << "1,-404"
                               << start + QStringList{"CHzRunWndEx::FinishUpdateStatus",
                                                      "Download length : 2,nDownload : 2",
                                                      "404 error : Not Found",
                                                      "CHzRunWndEx::ShowMessage",
                                                      "Download App Fail.",
                                                      "OnRunState--state:1,progress:-404"};
}

void TestQuenvaroRun::debugLogLines()
{
    QFETCH(QString, path);
    QFETCH(QString, last);
    QFETCH(QStringList, lines);
    m_page.close();
    QVERIFY(m_page.open(true));
    QVERIFY(m_page.serveSignedInstaller("setup.exe"));
    QCOMPARE(m_page.run2(m_page.url(path), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(m_page.pumpUntil([&] { return m_page.events().contains(last); }, kWorkTimeoutMs));
    QString missing;
    const QStringList log = m_page.debugLog();
    QVERIFY2(inOrder(log, lines, &missing), qPrintable(missing + " missing in:\n" + log.join('\n')));
}

QTEST_GUILESS_MAIN(TestQuenvaroRun)
#include "test_quenvaro_run.moc"
