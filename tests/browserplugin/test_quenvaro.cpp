#include "ComInterfaces.h"
#include "Registry.h"
#include "RegistryHive.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <dlfcn.h>

namespace {

const char16_t *const kClass = u"{7DAA9251-92D0-4160-B049-FEB3109B6AD4}";
const CLSID kClsid = {0x7DAA9251, 0x92D0, 0x4160, {0xB0, 0x49, 0xFE, 0xB3, 0x10, 0x9B, 0x6A, 0xD4}};
const IID kIWQuenvaro = {0x57CD6A5D, 0x2FC9, 0x404A, {0x8A, 0x09, 0x7F, 0x46, 0x6A, 0x9B, 0x71, 0x0E}};
const IID kUnknownIid = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kEventsIid = {0xA4D56B7B, 0x872F, 0x43B4, {0xA4, 0x01, 0x6B, 0x5C, 0x56, 0xE1, 0x20, 0xC3}};

// The library loaded for one case and unloaded again, so that its per-user switch starts afresh.
class Plugin
{
public:
    Plugin()
    {
        m_handle = dlopen(QUENVARO_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(m_handle, "DllCanUnloadNow"));
        getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void **)>(dlsym(m_handle, "DllGetClassObject"));
        registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(m_handle, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<HRESULT (*)()>(dlsym(m_handle, "DllUnregisterServer"));
        install = reinterpret_cast<HRESULT (*)(BOOL, LPCWSTR)>(dlsym(m_handle, "DllInstall"));
    }
    ~Plugin() { unload(); }
    bool loaded() const
    {
        return m_handle && canUnloadNow && getClassObject && registerServer && unregisterServer && install;
    }
    // A new control's interface, made by the class factory.
    HRESULT createControl(REFIID riid, void **ppv)
    {
        IClassFactory *factory = nullptr;
        const HRESULT hr = getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory));
        if (FAILED(hr))
            return hr;
        const HRESULT created = factory->CreateInstance(nullptr, riid, ppv);
        factory->Release();
        return created;
    }
    // True when the library really left the process.
    bool unload()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
        void *again = dlopen(QUENVARO_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (again)
            dlclose(again);
        return !again;
    }

    HRESULT (*canUnloadNow)() = nullptr;
    HRESULT (*getClassObject)(REFCLSID, REFIID, void **) = nullptr;
    HRESULT (*registerServer)() = nullptr;
    HRESULT (*unregisterServer)() = nullptr;
    HRESULT (*install)(BOOL, LPCWSTR) = nullptr;

private:
    void *m_handle = nullptr;
};

// One line per key ("path") and per value ("path|name=type:text"); REG_SZ values are checked to
// carry their terminator and nothing after it.
QStringList dump(RegistryHive::Which which)
{
    RegistryHive::Keys keys;
    if (RegistryHive(which).read(&keys) != ERROR_SUCCESS)
        return {QStringLiteral("unreadable")};
    QStringList lines;
    for (const auto &entry : keys) {
        const QString path = QString::fromStdString(entry.second.path);
        lines << path;
        for (const RegistryHive::Value &v : entry.second.values) {
            QString text;
            if (v.type == REG_SZ) {
                const auto *chars = reinterpret_cast<const char16_t *>(v.data.data());
                const int count = int(v.data.size() / 2);
                if (v.data.size() % 2 || count == 0 || chars[count - 1] != 0)
                    text = QStringLiteral("<bad length %1>").arg(v.data.size());
                else
                    text = QString::fromUtf16(chars, count - 1);
                if (text.contains(QChar(0)))
                    text = QStringLiteral("<embedded terminator>");
            } else {
                text = QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char *>(v.data.data()), int(v.data.size())).toHex());
            }
            lines << QStringLiteral("%1|%2=%3:%4").arg(path, QString::fromStdString(v.name)).arg(v.type).arg(text);
        }
    }
    lines.sort(Qt::CaseInsensitive);
    return lines;
}

QString modulePath()
{
    return QFileInfo(QStringLiteral(QUENVARO_PATH)).canonicalFilePath();
}

const QString kC = QStringLiteral("CLSID\\{7DAA9251-92D0-4160-B049-FEB3109B6AD4}");
const QString kAppId = QStringLiteral("{AB35835D-DC35-445D-810F-A41452EF6411}");
const QString kLib = QStringLiteral("{80D71DCA-C3AA-4B94-8AE4-C21F02D90A31}");
const QString kEvents = QStringLiteral("Interface\\{A4D56B7B-872F-43B4-A401-6B5C56E120C3}");
const QString kScript = QStringLiteral("Interface\\{57CD6A5D-2FC9-404A-8A09-7F466A9B710E}");
const QString kProxyClass = QStringLiteral("CLSID\\{57CD6A5D-2FC9-404A-8A09-7F466A9B710E}");

// What the two scripts and the type library write below a classes root.
QStringList classLines()
{
    const QString module = modulePath();
    const QString folder = QFileInfo(module).absolutePath();
    const QString typeLib = QStringLiteral("TypeLib\\") + kLib + QStringLiteral("\\1.0");
    return {
        QStringLiteral("AppID\\%1|=1:QuenvaroClient").arg(kAppId),
        QStringLiteral("AppID\\Quenvaro.DLL|AppID=1:") + kAppId,
        QStringLiteral("Quenvaro.WQuenvaro.1|=1:QuenvaroClient Class"),
        QStringLiteral("Quenvaro.WQuenvaro.1\\CLSID|=1:{7DAA9251-92D0-4160-B049-FEB3109B6AD4}"),
        QStringLiteral("Quenvaro.WQuenvaro|=1:QuenvaroClient Class"),
        QStringLiteral("Quenvaro.WQuenvaro\\CLSID|=1:{7DAA9251-92D0-4160-B049-FEB3109B6AD4}"),
        QStringLiteral("Quenvaro.WQuenvaro\\CurVer|=1:Quenvaro.WQuenvaro.1"),
        kC + QStringLiteral("|=1:QuenvaroClient Class"),
        kC + QStringLiteral("|AppID=1:") + kAppId,
        kC + QStringLiteral("\\ProgID|=1:Quenvaro.WQuenvaro.1"),
        kC + QStringLiteral("\\VersionIndependentProgID|=1:Quenvaro.WQuenvaro"),
        kC + QStringLiteral("\\Programmable"),
        kC + QStringLiteral("\\InprocServer32|=1:") + module,
        kC + QStringLiteral("\\InprocServer32|ThreadingModel=1:Apartment"),
        kC + QStringLiteral("\\Control"),
        kC + QStringLiteral("\\ToolboxBitmap32|=1:") + module + QStringLiteral(", 102"),
        kC + QStringLiteral("\\MiscStatus|=1:0"),
        kC + QStringLiteral("\\MiscStatus\\1|=1:131473"),
        kC + QStringLiteral("\\TypeLib|=1:") + kLib,
        kC + QStringLiteral("\\Version|=1:1.0"),
        typeLib + QStringLiteral("|=1:QuenvaroClient 1.0 Type Library"),
        typeLib + QStringLiteral("\\FLAGS|=1:0"),
        typeLib + QStringLiteral("\\HELPDIR|=1:") + folder,
        typeLib + QStringLiteral("\\0\\win64|=1:") + module,
        kEvents + QStringLiteral("|=1:_IWQuenvaroEvents"),
        kEvents + QStringLiteral("\\ProxyStubClsid|=1:{00020420-0000-0000-C000-000000000046}"),
        kEvents + QStringLiteral("\\ProxyStubClsid32|=1:{00020420-0000-0000-C000-000000000046}"),
        kEvents + QStringLiteral("\\TypeLib|=1:") + kLib,
        kEvents + QStringLiteral("\\TypeLib|Version=1:1.0"),
        kScript + QStringLiteral("|=1:IWQuenvaro"),
        kScript + QStringLiteral("\\ProxyStubClsid|=1:{00020424-0000-0000-C000-000000000046}"),
        kScript + QStringLiteral("\\ProxyStubClsid32|=1:{00020424-0000-0000-C000-000000000046}"),
        kScript + QStringLiteral("\\TypeLib|=1:") + kLib,
        kScript + QStringLiteral("\\TypeLib|Version=1:1.0"),
    };
}

// What the marshalling proxy's registration writes (always machine-wide).
QStringList proxyLines()
{
    return {
        kScript + QStringLiteral("|=1:IWQuenvaro"),
        kScript + QStringLiteral("\\NumMethods|=1:9"),
        kScript + QStringLiteral("\\ProxyStubClsid32|=1:{57CD6A5D-2FC9-404A-8A09-7F466A9B710E}"),
        kProxyClass + QStringLiteral("|=1:PSFactoryBuffer"),
        kProxyClass + QStringLiteral("\\InprocServer32|=1:") + modulePath(),
        kProxyClass + QStringLiteral("\\InprocServer32|ThreadingModel=1:Both"),
    };
}

// Lines below "Software\Classes" with every key above them; a later line replaces an earlier
// value of the same key and name.
QStringList hiveOf(const QList<QStringList> &parts, const QStringList &base = {})
{
    QMap<QString, QString> values;
    QSet<QString> keys;
    QStringList lines = base;
    for (const QStringList &part : parts)
        lines << part;
    for (QString line : lines) {
        if (!line.startsWith(QLatin1String("Software")))
            line = QStringLiteral("Software\\Classes\\") + line;
        const int bar = line.indexOf(QLatin1Char('|'));
        const QString path = bar < 0 ? line : line.left(bar);
        if (bar >= 0) {
            const int eq = line.indexOf(QLatin1Char('='), bar);
            values[line.left(eq).toLower()] = line;
        }
        QString key;
        for (const QString &part : path.split(QLatin1Char('\\'))) {
            key = key.isEmpty() ? part : key + QLatin1Char('\\') + part;
            keys.insert(key);
        }
    }
    QStringList out = values.values();
    for (const QString &key : keys)
        out << key;
    out.sort(Qt::CaseInsensitive);
    return out;
}

void setString(HKEY root, const char16_t *path, const char16_t *name, const char16_t *value)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    const std::u16string text(value);
    QCOMPARE(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                            DWORD((text.size() + 1) * 2)),
             ERROR_SUCCESS);
    RegCloseKey(key);
}

// Another program's registration, which ours must leave as it is.
void seed(HKEY hive)
{
    setString(hive, u"Software\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", nullptr,
              u"/opt/other/other.so");
    setString(hive, u"Software\\Classes\\AppID\\{11111111-2222-3333-4444-555555555555}", nullptr, u"Other");
    setString(hive, u"Software\\Classes\\TypeLib\\{11111111-2222-3333-4444-666666666666}\\1.0", nullptr, u"Other");
    setString(hive, u"Software\\Classes\\Interface\\{11111111-2222-3333-4444-777777777777}", nullptr, u"IOther");
}

// An outer object that aggregates the control.
class Outer : public IUnknown
{
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        ++queries;
        *ppv = riid == IID_IUnknown ? static_cast<IUnknown *>(this) : nullptr;
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    int refs = 1;
    int queries = 0;
};

} // namespace

class TestQuenvaro : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registerMachineWide();
    void registerTwiceKeepsOneSet();
    void unregisterLeavesRegistryAsBefore();
    void installCommands_data();
    void installCommands();
    void failedInstallIsUndone();
    void classFactory();
    void aggregation();
    void lockCountsAndUnload();
    void connectionPoint();
    void objectSafety_data();
    void objectSafety();
    void onlyTheFiveExports();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TestQuenvaro::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    qputenv("BRASKO_WINREG_DIR", m_dir->filePath(QStringLiteral("winreg")).toLocal8Bit());
    qputenv("BRASKO_DRIVE_C", m_dir->filePath(QStringLiteral("c")).toLocal8Bit());
}

void TestQuenvaro::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestQuenvaro::registerMachineWide()
{
    Plugin plugin;
    QVERIFY(plugin.loaded());
    QCOMPARE(plugin.registerServer(), S_OK);
    QCOMPARE(dump(RegistryHive::Machine), hiveOf({classLines(), proxyLines()}));
    QCOMPARE(dump(RegistryHive::User), QStringList());
    QVERIFY(plugin.unload());
}

void TestQuenvaro::registerTwiceKeepsOneSet()
{
    Plugin plugin;
    QVERIFY(plugin.loaded());
    QCOMPARE(plugin.registerServer(), S_OK);
    const QStringList once = dump(RegistryHive::Machine);
    // Leftovers of an older version under the class key and a ForceRemove subkey.
    const std::u16string c = u"Software\\Classes\\" + std::u16string(u"CLSID\\") + kClass;
    setString(HKEY_LOCAL_MACHINE, (c + u"\\Stray").c_str(), nullptr, u"old");
    setString(HKEY_LOCAL_MACHINE, (c + u"\\Control\\Old").c_str(), u"x", u"old");
    setString(HKEY_LOCAL_MACHINE, c.c_str(), u"Insertable", u"old");
    QVERIFY(dump(RegistryHive::Machine) != once);
    QCOMPARE(plugin.registerServer(), S_OK);
    QCOMPARE(dump(RegistryHive::Machine), once);
}

void TestQuenvaro::unregisterLeavesRegistryAsBefore()
{
    seed(HKEY_LOCAL_MACHINE);
    const QStringList before = dump(RegistryHive::Machine);
    Plugin plugin;
    QVERIFY(plugin.loaded());
    QCOMPARE(plugin.registerServer(), S_OK);
    QCOMPARE(dump(RegistryHive::Machine), hiveOf({classLines(), proxyLines()}, before));
    QCOMPARE(plugin.unregisterServer(), S_OK);
    QCOMPARE(dump(RegistryHive::Machine), before);
    // Twice in a row: nothing left to remove is no failure.
    QCOMPARE(plugin.unregisterServer(), S_OK);
    QCOMPARE(dump(RegistryHive::Machine), before);
}

void TestQuenvaro::installCommands_data()
{
    QTest::addColumn<bool>("nullCommand");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("perUser");
    QTest::newRow("null") << true << QString() << false;
    QTest::newRow("empty") << false << QString() << false;
    QTest::newRow("user") << false << QStringLiteral("user") << true;
    QTest::newRow("USER") << false << QStringLiteral("USER") << true;
    QTest::newRow("User") << false << QStringLiteral("User") << true;
    QTest::newRow("users") << false << QStringLiteral("users") << false;
    QTest::newRow("us") << false << QStringLiteral("us") << false;
    QTest::newRow("user with space") << false << QStringLiteral("user ") << false;
}

void TestQuenvaro::installCommands()
{
    QFETCH(bool, nullCommand);
    QFETCH(QString, command);
    QFETCH(bool, perUser);
    seed(HKEY_LOCAL_MACHINE);
    seed(HKEY_CURRENT_USER);
    const QStringList machineBefore = dump(RegistryHive::Machine);
    const QStringList userBefore = dump(RegistryHive::User);
    const std::u16string wide = command.toStdU16String();
    const char16_t *cmd = nullCommand ? nullptr : wide.c_str();

    Plugin plugin;
    QVERIFY(plugin.loaded());
    QCOMPARE(plugin.install(TRUE, cmd), S_OK);
    if (perUser) {
        QCOMPARE(dump(RegistryHive::User), hiveOf({classLines()}, userBefore));
        // The marshalling proxy's registration is not redirected.
        QCOMPARE(dump(RegistryHive::Machine), hiveOf({proxyLines()}, machineBefore));
    } else {
        QCOMPARE(dump(RegistryHive::Machine), hiveOf({classLines(), proxyLines()}, machineBefore));
        QCOMPARE(dump(RegistryHive::User), userBefore);
    }
    // The switch lasts for the process: the plain export follows it too.
    QCOMPARE(plugin.registerServer(), S_OK);
    QCOMPARE(dump(RegistryHive::User) != userBefore, perUser);

    QCOMPARE(plugin.install(FALSE, cmd), S_OK);
    QCOMPARE(dump(RegistryHive::Machine), machineBefore);
    QCOMPARE(dump(RegistryHive::User), userBefore);
    QVERIFY(plugin.unload());
}

void TestQuenvaro::failedInstallIsUndone()
{
    // Per user, the scripts and the type library go to the user's hive; the proxy step then
    // fails on the machine hive, which cannot be written (its temporary file's name is taken by
    // a folder, which stops root too).
    seed(HKEY_LOCAL_MACHINE);
    seed(HKEY_CURRENT_USER);
    const QStringList machineBefore = dump(RegistryHive::Machine);
    const QStringList userBefore = dump(RegistryHive::User);
    QVERIFY(QDir().mkpath(QString::fromStdString(RegistryHive(RegistryHive::Machine).filePath()) + ".tmp"));

    Plugin plugin;
    QVERIFY(plugin.loaded());
    const HRESULT hr = plugin.install(TRUE, u"user");
    QCOMPARE(hr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    QCOMPARE(dump(RegistryHive::User), userBefore);
    QCOMPARE(dump(RegistryHive::Machine), machineBefore);
    // The plain export reports the same failure without undoing.
    QCOMPARE(plugin.registerServer(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    QCOMPARE(dump(RegistryHive::User), hiveOf({classLines()}, userBefore));
}

void TestQuenvaro::classFactory()
{
    Plugin plugin;
    QVERIFY(plugin.loaded());
    void *pv = reinterpret_cast<void *>(1);
    QCOMPARE(plugin.getClassObject(kUnknownIid, IID_IClassFactory, &pv), CLASS_E_CLASSNOTAVAILABLE);
    QVERIFY(!pv);
    // No marshalling proxy exists here: its class is not available either.
    QCOMPARE(plugin.getClassObject(kIWQuenvaro, IID_IUnknown, &pv), CLASS_E_CLASSNOTAVAILABLE);
    QCOMPARE(plugin.getClassObject(kClsid, IID_IDispatch, &pv), E_NOINTERFACE);

    IClassFactory *factory = nullptr;
    QCOMPARE(plugin.getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    IClassFactory *again = nullptr;
    QCOMPARE(plugin.getClassObject(kClsid, IID_IUnknown, reinterpret_cast<void **>(&again)), S_OK);
    QCOMPARE(again, factory); // created once and cached
    again->Release();

    IUnknown *object = nullptr;
    QCOMPARE(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void **>(&object)), S_OK);
    QVERIFY(object);
    IUnknown *same = nullptr;
    QCOMPARE(object->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&same)), S_OK);
    QCOMPARE(same, object);
    same->Release();
    pv = reinterpret_cast<void *>(1);
    QCOMPARE(object->QueryInterface(kUnknownIid, &pv), E_NOINTERFACE);
    QVERIFY(!pv);
    QCOMPARE(object->Release(), ULONG(0));

    // A query that fails destroys the new object: no lock stays behind.
    pv = reinterpret_cast<void *>(1);
    QCOMPARE(factory->CreateInstance(nullptr, kUnknownIid, &pv), E_NOINTERFACE);
    QVERIFY(!pv);
    QCOMPARE(factory->Release(), ULONG(1)); // the cache keeps its reference
    QCOMPARE(plugin.canUnloadNow(), S_OK);
    QVERIFY(plugin.unload());
}

void TestQuenvaro::aggregation()
{
    Plugin plugin;
    QVERIFY(plugin.loaded());
    IClassFactory *factory = nullptr;
    QCOMPARE(plugin.getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    Outer outer;
    void *pv = reinterpret_cast<void *>(1);
    QCOMPARE(factory->CreateInstance(&outer, IID_IClassFactory, &pv), CLASS_E_NOAGGREGATION);
    QVERIFY(!pv);

    IUnknown *inner = nullptr;
    QCOMPARE(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void **>(&inner)), S_OK);
    QVERIFY(inner);
    QCOMPARE(outer.refs, 1); // the inner object holds no reference on its outer one
    // The non-delegating unknown answers IID_IUnknown with itself, not with the outer object.
    IUnknown *self = nullptr;
    QCOMPARE(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&self)), S_OK);
    QCOMPARE(self, inner);
    QCOMPARE(outer.queries, 0);
    self->Release();
    factory->Release();
    QCOMPARE(plugin.canUnloadNow(), S_FALSE);
    QCOMPARE(inner->Release(), ULONG(0));
    QCOMPARE(plugin.canUnloadNow(), S_OK);
    QVERIFY(plugin.unload());
}

void TestQuenvaro::lockCountsAndUnload()
{
    Plugin plugin;
    QVERIFY(plugin.loaded());
    QCOMPARE(plugin.canUnloadNow(), S_OK);
    IClassFactory *factory = nullptr;
    QCOMPARE(plugin.getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    QCOMPARE(plugin.canUnloadNow(), S_FALSE); // a held factory keeps the library
    IUnknown *first = nullptr;
    IUnknown *second = nullptr;
    QCOMPARE(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void **>(&first)), S_OK);
    QCOMPARE(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void **>(&second)), S_OK);
    QCOMPARE(factory->LockServer(TRUE), S_OK);
    factory->Release();
    QCOMPARE(plugin.canUnloadNow(), S_FALSE);
    first->Release();
    QCOMPARE(plugin.canUnloadNow(), S_FALSE);
    second->Release();
    QCOMPARE(plugin.canUnloadNow(), S_FALSE); // the server lock
    QCOMPARE(plugin.getClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    QCOMPARE(factory->LockServer(FALSE), S_OK);
    factory->Release();
    QCOMPARE(plugin.canUnloadNow(), S_OK);
    QVERIFY(plugin.unload());
}

void TestQuenvaro::connectionPoint()
{
    Plugin plugin;
    QVERIFY(plugin.loaded());
    IUnknown *control = nullptr;
    QCOMPARE(plugin.createControl(IID_IUnknown, reinterpret_cast<void **>(&control)), S_OK);
    IConnectionPointContainer *container = nullptr;
    QCOMPARE(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container)), S_OK);
    IConnectionPoint *point = nullptr;
    QCOMPARE(container->FindConnectionPoint(kUnknownIid, &point), CONNECT_E_NOCONNECTION);
    QVERIFY(!point);
    QCOMPARE(container->FindConnectionPoint(kEventsIid, &point), S_OK);
    container->Release();

    // The point is an object of its own: it answers IConnectionPoint and IUnknown with itself and
    // nothing of the control.
    void *pv = nullptr;
    QCOMPARE(point->QueryInterface(IID_IConnectionPoint, &pv), S_OK);
    QCOMPARE(pv, static_cast<void *>(point));
    point->Release();
    QCOMPARE(point->QueryInterface(IID_IUnknown, &pv), S_OK);
    QCOMPARE(pv, static_cast<void *>(point));
    QVERIFY(pv != static_cast<void *>(control));
    point->Release();
    QCOMPARE(point->QueryInterface(kIWQuenvaro, &pv), E_NOINTERFACE);
    QVERIFY(!pv);
    IID iid = {};
    QCOMPARE(point->GetConnectionInterface(&iid), S_OK);
    QVERIFY(iid == kEventsIid);
    IConnectionPointContainer *back = nullptr;
    QCOMPARE(point->GetConnectionPointContainer(&back), S_OK);
    IUnknown *identity = nullptr;
    QCOMPARE(back->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity)), S_OK);
    QCOMPARE(identity, control);
    identity->Release();
    back->Release();

    // Its references are the control's: the control lives while the point is held.
    control->Release();
    QCOMPARE(plugin.canUnloadNow(), S_FALSE);
    QCOMPARE(point->Release(), ULONG(0));
    QCOMPARE(plugin.canUnloadNow(), S_OK);
    QVERIFY(plugin.unload());
}

void TestQuenvaro::objectSafety_data()
{
    // Each row: the interface, the (mask, enabled) pairs set in turn with their results, then
    // what get-options answers.
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QList<QList<int>>>("sets");
    QTest::addColumn<HRESULT>("getResult");
    QTest::addColumn<int>("supported");
    QTest::addColumn<int>("enabled");
    const int ok = S_OK;
    const int fail = E_FAIL;
    const int noInterface = E_NOINTERFACE;
    using Sets = QList<QList<int>>;
    QTest::newRow("start") << "IWQuenvaro" << Sets() << S_OK << 1 << 0;
    QTest::newRow("untrusted caller") << "IWQuenvaro" << Sets{{1, 1, ok}} << S_OK << 1 << 1;
    QTest::newRow("through IDispatch") << "IDispatch" << Sets{{1, 1, ok}} << S_OK << 1 << 1;
    QTest::newRow("untrusted data refused") << "IWQuenvaro" << Sets{{2, 2, fail}} << S_OK << 1 << 0;
    QTest::newRow("both bits refused") << "IWQuenvaro" << Sets{{1, 1, ok}, {3, 3, fail}} << S_OK << 1 << 1;
    QTest::newRow("cleared again") << "IWQuenvaro" << Sets{{1, 1, ok}, {1, 0, ok}} << S_OK << 1 << 0;
    QTest::newRow("mask 0 keeps") << "IWQuenvaro" << Sets{{1, 1, ok}, {0, 0, ok}} << S_OK << 1 << 1;
    QTest::newRow("enabled outside the mask") << "IWQuenvaro" << Sets{{0, 1, ok}} << S_OK << 1 << 0;
    QTest::newRow("unsupported interface") << "other" << Sets{{1, 1, noInterface}} << HRESULT(E_NOINTERFACE) << 0
                                           << 0;
    QTest::newRow("connection point is not the control's")
        << "IConnectionPoint" << Sets{{1, 1, noInterface}} << HRESULT(E_NOINTERFACE) << 0 << 0;
}

void TestQuenvaro::objectSafety()
{
    QFETCH(QString, interface);
    QFETCH(QList<QList<int>>, sets);
    QFETCH(HRESULT, getResult);
    QFETCH(int, supported);
    QFETCH(int, enabled);
    const QMap<QString, IID> iids = {{"IWQuenvaro", kIWQuenvaro},
                                     {"IDispatch", IID_IDispatch},
                                     {"IConnectionPoint", IID_IConnectionPoint},
                                     {"other", kUnknownIid}};
    const IID iid = iids.value(interface);
    Plugin plugin;
    QVERIFY(plugin.loaded());
    IObjectSafety *safety = nullptr;
    QCOMPARE(plugin.createControl(IID_IObjectSafety, reinterpret_cast<void **>(&safety)), S_OK);
    for (const QList<int> &set : sets)
        QCOMPARE(safety->SetInterfaceSafetyOptions(iid, DWORD(set[0]), DWORD(set[1])), HRESULT(set[2]));
    DWORD gotSupported = 7, gotEnabled = 7;
    QCOMPARE(safety->GetInterfaceSafetyOptions(iid, &gotSupported, &gotEnabled), getResult);
    QCOMPARE(int(gotSupported), supported);
    QCOMPARE(int(gotEnabled), enabled);
    QCOMPARE(safety->Release(), ULONG(0));
    QVERIFY(plugin.unload());
}

void TestQuenvaro::onlyTheFiveExports()
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(QUENVARO_PATH)});
    QVERIFY(nm.waitForFinished(30000));
    QCOMPARE(nm.exitCode(), 0);
    QStringList names;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3)
            names << QString::fromLatin1(fields.at(2));
    }
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("DllCanUnloadNow"), QStringLiteral("DllGetClassObject"),
                                 QStringLiteral("DllInstall"), QStringLiteral("DllRegisterServer"),
                                 QStringLiteral("DllUnregisterServer")}));
    // No Qt inside the library.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(QUENVARO_PATH)});
    QVERIFY(readelf.waitForFinished(30000));
    const QByteArray dynamic = readelf.readAllStandardOutput();
    QVERIFY(dynamic.contains("NEEDED"));
    QVERIFY2(!dynamic.contains("libQt"), dynamic.constData());
}

QTEST_GUILESS_MAIN(TestQuenvaro)
#include "test_quenvaro.moc"
