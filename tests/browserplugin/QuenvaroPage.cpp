#include "QuenvaroPage.h"

#include "Bstr.h"
#include "TestSupport.h"
#include "ThreadMessageLoop.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <dlfcn.h>

namespace {

const CLSID kClsid = {0x7DAA9251, 0x92D0, 0x4160, {0xB0, 0x49, 0xFE, 0xB3, 0x10, 0x9B, 0x6A, 0xD4}};
const IID kEvents = {0xA4D56B7B, 0x872F, 0x43B4, {0xA4, 0x01, 0x6B, 0x5C, 0x56, 0xE1, 0x20, 0xC3}};

} // namespace

class QuenvaroPage::Sink final : public IDispatch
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

QuenvaroPage::QuenvaroPage()
    : m_sink(std::make_unique<Sink>())
{}

QuenvaroPage::~QuenvaroPage()
{
    close();
}

bool QuenvaroPage::makeKeys()
{
    const QString dir = m_keys.path();
    m_cert = dir + "/cert.pem";
    m_certKey = dir + "/cert.key";
    m_signKey = dir + "/sign.key";
    m_signPub = dir + "/sign.pub";
    m_otherKey = dir + "/other.key";
    return runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", m_certKey, "-out", m_cert, "-days",
                       "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) &&
           runOpenssl({"genpkey", "-algorithm", "ed25519", "-out", m_signKey}) &&
           runOpenssl({"pkey", "-in", m_signKey, "-pubout", "-out", m_signPub}) &&
           runOpenssl({"genpkey", "-algorithm", "ed25519", "-out", m_otherKey});
}

bool QuenvaroPage::open(bool withDebugLog)
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString base = m_dir->path();
    QDir(base).mkpath("tmp");
    QDir(base).mkpath("client");
    if (withDebugLog && !QDir(base).mkpath("c/log/qvd/IE"))
        return false;
    qputenv("BRASKO_WINREG_DIR", (base + "/winreg").toLocal8Bit());
    qputenv("BRASKO_DRIVE_C", (base + "/c").toLocal8Bit());
    qputenv("TMPDIR", (base + "/tmp").toLocal8Bit());
    qputenv("BRASKO_NETWORK_ALIVE", "1");
    m_client = base + "/client/Mevolan.exe";
    if (!QFile::copy(CLIENT_FIXTURE, m_client))
        return false;
    qputenv("QUENVARO_TEST_CLIENT", m_client.toLocal8Bit());
    qputenv("QUENVARO_TEST_ARGV", (base + "/client.argv").toLocal8Bit());
    qputenv("QUENVARO_TEST_INSTALLER_ARGV", (base + "/installer.argv").toLocal8Bit());
    m_server = std::make_unique<TestHttpServer>(m_cert.toStdString(), m_certKey.toStdString());
    setMulti(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quenvaro", u"AllowedDownloadHosts",
             {QStringLiteral("127.0.0.1:%1").arg(m_server->port())});
    setText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quenvaro", u"InstallerPublicKey", QString::fromLatin1(readFile(m_signPub)));
    setText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quenvaro", u"TrustAnchorFile", m_cert);
    m_sink->events.clear();

    m_lib = dlopen(QUENVARO_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!m_lib)
        return false;
    m_getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void **)>(dlsym(m_lib, "DllGetClassObject"));
    m_canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(m_lib, "DllCanUnloadNow"));
    if (!m_getClassObject || !m_canUnloadNow)
        return false;
    IClassFactory *factory = nullptr;
    if (m_getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)) != S_OK)
        return false;
    const HRESULT created = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void **>(&m_control));
    factory->Release();
    if (created != S_OK)
        return false;
    IConnectionPointContainer *container = nullptr;
    if (m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container)) != S_OK)
        return false;
    IConnectionPoint *point = nullptr;
    const HRESULT found = container->FindConnectionPoint(kEvents, &point);
    container->Release();
    if (found != S_OK)
        return false;
    DWORD cookie = 0;
    const HRESULT advised = point->Advise(m_sink.get(), &cookie);
    point->Release();
    return advised == S_OK;
}

void QuenvaroPage::close()
{
    releaseControl();
    if (m_lib)
        dlclose(m_lib);
    m_lib = nullptr;
    m_server.reset();
    m_dir.reset();
}

void QuenvaroPage::releaseControl()
{
    if (m_control)
        m_control->Release();
    m_control = nullptr;
}

HRESULT QuenvaroPage::canUnloadNow() const
{
    return m_canUnloadNow();
}

HRESULT QuenvaroPage::run2(const QString &url, const QString &group, const QString &product, const QString &cmd,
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

bool QuenvaroPage::pumpUntil(const std::function<bool()> &done, int ms)
{
    return ThreadMessageLoop::current()->pumpUntil(done, ms);
}

QStringList &QuenvaroPage::events()
{
    return m_sink->events;
}

QString QuenvaroPage::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server->port()).arg(path);
}

QString QuenvaroPage::path(const QString &name) const
{
    return m_dir->path() + "/" + name;
}

QStringList QuenvaroPage::privateFiles() const
{
    QStringList files;
    const QDir tmp(m_dir->path() + "/tmp");
    for (const QString &folder : tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files << QDir(tmp.filePath(folder)).entryList(QDir::Files);
    return files;
}

QStringList QuenvaroPage::argvOf(const QString &file) const
{
    QFile in(path(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
    lines.removeLast();
    return lines;
}

QByteArray QuenvaroPage::installer() const
{
    return readFile(QStringLiteral(INSTALLER_FIXTURE));
}

QByteArray QuenvaroPage::signatureOf(const QByteArray &bytes, bool otherKey) const
{
    const QString in = path("to-sign.bin");
    const QString out = path("to-sign.sig");
    if (!writeFile(in, bytes) ||
        !runOpenssl({"pkeyutl", "-sign", "-rawin", "-inkey", otherKey ? m_otherKey : m_signKey, "-in", in, "-out", out}))
        return {};
    return readFile(out);
}

bool QuenvaroPage::serveSignedInstaller(const QString &name)
{
    const QByteArray bytes = installer();
    const QByteArray signature = signatureOf(bytes);
    if (bytes.isEmpty() || signature.isEmpty())
        return false;
    m_server->serve(name.toStdString(), bytes.toStdString());
    m_server->serve((name + ".sig").toStdString(), signature.toStdString());
    return true;
}

QStringList QuenvaroPage::debugLog() const
{
    char date[16];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y%m%d", &local);
    // Each record: the time stamp's line, then " ThreadId:0x<id> <message>\r\n".
    QStringList messages;
    for (const QByteArray &line : readFile(path("c/log/qvd/IE/QVD_") + date + ".txt").split('\n')) {
        if (!line.startsWith(" ThreadId:0x"))
            continue;
        const int space = line.indexOf(' ', 1);
        messages << QString::fromUtf8(line.mid(space + 1)).remove(QLatin1Char('\r'));
    }
    return messages;
}

void QuenvaroPage::setMulti(HKEY root, const char16_t *path, const char16_t *name, const QStringList &items)
{
    HKEY key = nullptr;
    RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    std::u16string data;
    for (const QString &item : items)
        data += item.toStdU16String() + u'\0';
    data += u'\0';
    RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(data.data()), DWORD(data.size() * 2));
    RegCloseKey(key);
}

void QuenvaroPage::setText(HKEY root, const char16_t *path, const char16_t *name, const QString &value)
{
    HKEY key = nullptr;
    RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    const std::u16string data = value.toStdU16String();
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), DWORD((data.size() + 1) * 2));
    RegCloseKey(key);
}

void QuenvaroPage::setNumber(HKEY root, const char16_t *path, const char16_t *name, DWORD type, quint64 value)
{
    HKEY key = nullptr;
    RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE *>(&value), type == REG_QWORD ? 8 : 4);
    RegCloseKey(key);
}
