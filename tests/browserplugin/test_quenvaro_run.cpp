#include "Bstr.h"
#include "ComInterfaces.h"
#include "Registry.h"
#include "TestHttpServer.h"
#include "ThreadMessageLoop.h"
#include "WideString.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {

const CLSID kClsid = {0x7DAA9251, 0x92D0, 0x4160, {0xB0, 0x49, 0xFE, 0xB3, 0x10, 0x9B, 0x6A, 0xD4}};
const IID kEvents = {0xA4D56B7B, 0x872F, 0x43B4, {0xA4, 0x01, 0x6B, 0x5C, 0x56, 0xE1, 0x20, 0xC3}};

// The page's side: a sink that records every OnRunState as "state,progress".
class Sink final : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kEvents) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *params, VARIANT *, EXCEPINFO *, UINT *) override
    {
        if (id != 1 || params->cArgs != 2 || params->rgvarg[0].vt != VT_I4 || params->rgvarg[1].vt != VT_I4)
            events << QStringLiteral("bad");
        else
            events << QStringLiteral("%1,%2").arg(params->rgvarg[1].lVal).arg(params->rgvarg[0].lVal);
        return S_OK;
    }
    QStringList events;
    ULONG refs = 1;
};

void setMulti(const char16_t *name, const QStringList &items)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quenvaro", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    std::u16string data;
    for (const QString &item : items)
        data += item.toStdU16String() + u'\0';
    data += u'\0';
    RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(data.data()), DWORD(data.size() * 2));
    RegCloseKey(key);
}

void setText(HKEY root, const char16_t *path, const char16_t *name, const QString &value)
{
    HKEY key = nullptr;
    RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    const std::u16string data = value.toStdU16String();
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), DWORD((data.size() + 1) * 2));
    RegCloseKey(key);
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    return ThreadMessageLoop::current()->pumpUntil(done, ms);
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
    void missingClientWithoutUrl();
    void failedDownloads_data();
    void failedDownloads();
    void closedPortIsDroppedSilently();
    void downloadInstallAndLaunch();
    void badSignatureNeverRuns_data();
    void badSignatureNeverRuns();
    void refusals_data();
    void refusals();
    void secondRunWhileBusyIsIgnored();
    void destroyMidDownloadIsPromptAndClean();

private:
    bool load();
    void create();
    void release();
    HRESULT run2(const QString &url, const QString &group, const QString &product, const QString &cmd,
                 bool viaRun = false);
    QString url(const QString &path) const;
    QStringList privateFiles() const;
    QStringList argvOf(const QString &file) const;

    QTemporaryDir m_keys;
    QString m_cert, m_certKey, m_signKey, m_signPub, m_otherKey;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    void *m_lib = nullptr;
    HRESULT (*m_getClassObject)(REFCLSID, REFIID, void **) = nullptr;
    HRESULT (*m_canUnloadNow)() = nullptr;
    IDispatch *m_control = nullptr;
    Sink m_sink;
    QString m_client;
};

void TestQuenvaroRun::initTestCase()
{
    const QString dir = m_keys.path();
    m_cert = dir + "/cert.pem";
    m_certKey = dir + "/cert.key";
    m_signKey = dir + "/sign.key";
    m_signPub = dir + "/sign.pub";
    m_otherKey = dir + "/other.key";
    QCOMPARE(QProcess::execute("openssl",
                               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", m_certKey, "-out", m_cert,
                                "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}),
             0);
    QCOMPARE(QProcess::execute("openssl", {"genpkey", "-algorithm", "ed25519", "-out", m_signKey}), 0);
    QCOMPARE(QProcess::execute("openssl", {"pkey", "-in", m_signKey, "-pubout", "-out", m_signPub}), 0);
    QCOMPARE(QProcess::execute("openssl", {"genpkey", "-algorithm", "ed25519", "-out", m_otherKey}), 0);
}

void TestQuenvaroRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString base = m_dir->path();
    QDir(base).mkpath("tmp");
    QDir(base).mkpath("client");
    qputenv("BRASKO_WINREG_DIR", (base + "/winreg").toLocal8Bit());
    qputenv("BRASKO_DRIVE_C", (base + "/c").toLocal8Bit());
    qputenv("TMPDIR", (base + "/tmp").toLocal8Bit());
    qputenv("BRASKO_NETWORK_ALIVE", "1");
    m_client = base + "/client/Mevolan.exe";
    QVERIFY(QFile::copy(CLIENT_FIXTURE, m_client));
    qputenv("QUENVARO_TEST_CLIENT", m_client.toLocal8Bit());
    qputenv("QUENVARO_TEST_ARGV", (base + "/client.argv").toLocal8Bit());
    qputenv("QUENVARO_TEST_INSTALLER_ARGV", (base + "/installer.argv").toLocal8Bit());
    m_server = std::make_unique<TestHttpServer>(m_cert.toStdString(), m_certKey.toStdString());
    setMulti(u"AllowedDownloadHosts", {QStringLiteral("127.0.0.1:%1").arg(m_server->port())});
    QFile pub(m_signPub);
    QVERIFY(pub.open(QIODevice::ReadOnly));
    setText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quenvaro", u"InstallerPublicKey", QString::fromLatin1(pub.readAll()));
    setText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quenvaro", u"TrustAnchorFile", m_cert);
    m_sink.events.clear();
    QVERIFY(load());
    create();
}

void TestQuenvaroRun::cleanup()
{
    release();
    if (m_lib)
        dlclose(m_lib);
    m_lib = nullptr;
    m_server.reset();
    m_dir.reset();
}

bool TestQuenvaroRun::load()
{
    m_lib = dlopen(QUENVARO_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!m_lib)
        return false;
    m_getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void **)>(dlsym(m_lib, "DllGetClassObject"));
    m_canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(m_lib, "DllCanUnloadNow"));
    return m_getClassObject && m_canUnloadNow;
}

void TestQuenvaroRun::create()
{
    IClassFactory *factory = nullptr;
    QCOMPARE(m_getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    QCOMPARE(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void **>(&m_control)), S_OK);
    factory->Release();
    IConnectionPointContainer *container = nullptr;
    QCOMPARE(m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container)), S_OK);
    IConnectionPoint *point = nullptr;
    QCOMPARE(container->FindConnectionPoint(kEvents, &point), S_OK);
    DWORD cookie = 0;
    QCOMPARE(point->Advise(&m_sink, &cookie), S_OK);
    point->Release();
    container->Release();
}

void TestQuenvaroRun::release()
{
    if (m_control)
        m_control->Release();
    m_control = nullptr;
}

HRESULT TestQuenvaroRun::run2(const QString &url, const QString &group, const QString &product, const QString &cmd,
                              bool viaRun)
{
    const QStringList texts = viaRun ? QStringList{group, product, cmd} : QStringList{url, group, product, cmd};
    VARIANTARG args[4];
    for (int i = 0; i < texts.size(); ++i) {
        VARIANTARG &arg = args[texts.size() - 1 - i];
        VariantInit(&arg);
        if (!texts[i].isNull()) {
            arg.vt = VT_BSTR;
            arg.bstrVal = SysAllocString(texts[i].toStdU16String().c_str());
        }
    }
    DISPPARAMS params = {args, nullptr, UINT(texts.size()), 0};
    LPOLESTR name = const_cast<LPOLESTR>(viaRun ? u"Run" : u"run2");
    DISPID id = 0;
    if (m_control->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id) != S_OK)
        return E_FAIL;
    const HRESULT hr =
        m_control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    for (int i = 0; i < texts.size(); ++i)
        VariantClear(&args[i]);
    return hr;
}

QString TestQuenvaroRun::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server->port()).arg(path);
}

QStringList TestQuenvaroRun::privateFiles() const
{
    QStringList files;
    const QDir tmp(m_dir->path() + "/tmp");
    for (const QString &folder : tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files << QDir(tmp.filePath(folder)).entryList(QDir::Files);
    return files;
}

QStringList TestQuenvaroRun::argvOf(const QString &file) const
{
    QFile in(m_dir->path() + "/" + file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
    lines.removeLast();
    return lines;
}

void TestQuenvaroRun::installedClientStarts()
{
    setText(HKEY_CURRENT_USER, u"SOFTWARE\\Mevolan\\Mevolan", u"FilePath", m_client);
    QCOMPARE(run2({}, "Mevolan", "Mevolan", "--room \"a b\" x\\\"y \"\"", true), S_OK);
    QCOMPARE(m_sink.events, QStringList({"3,1", "5,0", "0,100"}));
    QTRY_COMPARE(argvOf("client.argv"), QStringList({"--room", "a b", "x\"y", "", "--"}));
}

void TestQuenvaroRun::missingClientWithoutUrl()
{
    QCOMPARE(run2({}, "Mevolan", "Mevolan", "x", true), S_OK);
    QCOMPARE(m_sink.events, QStringList({"3,0", "1,-1", "4,0"}));
    // A path that does not exist counts as not installed.
    m_sink.events.clear();
    setText(HKEY_CURRENT_USER, u"SOFTWARE\\Mevolan", u"FilePath", m_dir->path() + "/nothing.exe");
    QCOMPARE(run2(QString(), "", "Mevolan", QString()), S_OK);
    QCOMPARE(m_sink.events, QStringList({"3,0", "1,-1", "4,0"}));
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
    QCOMPARE(run2(url(path), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(pumpUntil([&] { return m_sink.events.size() >= 3; }, 10000));
    QCOMPARE(m_sink.events, QStringList({"3,0", "1,0", last}));
    QCOMPARE(privateFiles(), QStringList());
}

void TestQuenvaroRun::closedPortIsDroppedSilently()
{
    const int port = m_server->port();
    m_server.reset();
    QCOMPARE(run2(QStringLiteral("https://127.0.0.1:%1/x").arg(port), "Mevolan", "Mevolan", ""), S_OK);
    pumpUntil(nullptr, 2000);
    QCOMPARE(m_sink.events, QStringList({"3,0", "1,0"}));
    QCOMPARE(privateFiles(), QStringList());
    // No longer busy: the next call is accepted.
    QCOMPARE(run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    QCOMPARE(m_sink.events.mid(2), QStringList({"3,0", "1,-1", "4,0"}));
}

void TestQuenvaroRun::downloadInstallAndLaunch()
{
    QFile installer(INSTALLER_FIXTURE);
    QVERIFY(installer.open(QIODevice::ReadOnly));
    const QByteArray bytes = installer.readAll();
    const QString sig = m_dir->path() + "/installer.sig";
    QCOMPARE(QProcess::execute(
                 "openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", m_signKey, "-in", INSTALLER_FIXTURE, "-out", sig}),
             0);
    QFile sigFile(sig);
    QVERIFY(sigFile.open(QIODevice::ReadOnly));
    m_server->serve("setup.exe", bytes.toStdString());
    m_server->serve("setup.exe.sig", sigFile.readAll().toStdString());
    QCOMPARE(run2(url("/files/setup.exe?v=2"), "Mevolan", "Mevolan", "--join 42"), S_OK);
    QVERIFY(pumpUntil([&] { return m_sink.events.contains("0,100"); }, 20000));
    const QStringList events = m_sink.events;
    QCOMPARE(events.mid(0, 6), QStringList({"3,0", "1,0", "1,1", "2,0", "2,3", "3,0"}));
    QCOMPARE(events.mid(events.size() - 3), QStringList({"3,1", "5,0", "0,100"}));
    for (const QString &event : events.mid(5, events.size() - 8))
        QCOMPARE(event, QStringLiteral("3,0"));
    QCOMPARE(argvOf("installer.argv"), QStringList({"/silent", "/verysilent", "/norestart"}));
    QTRY_COMPARE(argvOf("client.argv"), QStringList({"--join", "42", "--"}));
    QCOMPARE(privateFiles(), QStringList());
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
    QFile installer(INSTALLER_FIXTURE);
    QVERIFY(installer.open(QIODevice::ReadOnly));
    m_server->serve("setup.exe", installer.readAll().toStdString());
    if (signature == "other") {
        const QString sig = m_dir->path() + "/other.sig";
        QCOMPARE(QProcess::execute("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", m_otherKey, "-in",
                                               INSTALLER_FIXTURE, "-out", sig}),
                 0);
        QFile sigFile(sig);
        QVERIFY(sigFile.open(QIODevice::ReadOnly));
        m_server->serve("setup.exe.sig", sigFile.readAll().toStdString());
    } else if (signature == "garbage") {
        m_server->serve("setup.exe.sig", std::string(64, 'g'));
    }
    QCOMPARE(run2(url("/files/setup.exe"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(pumpUntil([&] { return m_sink.events.size() >= 5; }, 15000));
    pumpUntil(nullptr, 300);
    QCOMPARE(m_sink.events, QStringList({"3,0", "1,0", "1,1", "2,0", "2,-100"}));
    QCOMPARE(privateFiles(), QStringList());
    QVERIFY(!QFile::exists(m_dir->path() + "/installer.argv"));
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
    setText(HKEY_CURRENT_USER, u"SOFTWARE\\Other\\Tool", u"FilePath", m_client);
    if (url.contains("%1"))
        url = url.arg(m_server->port());
    QCOMPARE(run2(url, group, product, cmd), S_OK);
    pumpUntil(nullptr, 1500);
    QCOMPARE(m_sink.events, events);
    QCOMPARE(m_server->requests("/ok"), 0);
    QVERIFY(!QFile::exists(m_dir->path() + "/client.argv"));
}

void TestQuenvaroRun::secondRunWhileBusyIsIgnored()
{
    QCOMPARE(run2(url("/slow"), "Mevolan", "Mevolan", ""), S_OK);
    QVERIFY(pumpUntil([&] { return m_sink.events.size() >= 2; }, 3000));
    QCOMPARE(run2({}, "Mevolan", "Mevolan", "", true), S_OK);
    pumpUntil(nullptr, 500);
    QCOMPARE(m_sink.events, QStringList({"3,0", "1,0"}));
}

void TestQuenvaroRun::destroyMidDownloadIsPromptAndClean()
{
    const int threadsBefore = threadCount();
    QCOMPARE(run2(url("/slow"), "Mevolan", "Mevolan", ""), S_OK);
    pumpUntil(nullptr, 1500);
    QVERIFY(threadCount() > threadsBefore);
    QCOMPARE(m_canUnloadNow(), S_FALSE);
    QElapsedTimer clock;
    clock.start();
    release();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(threadCount(), threadsBefore);
    QCOMPARE(m_canUnloadNow(), S_OK);
    QCOMPARE(privateFiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestQuenvaroRun)
#include "test_quenvaro_run.moc"
