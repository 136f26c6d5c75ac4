#include "Registry.h"
#include "RegistryHive.h"
#include "RegistryScript.h"
#include "TestSupport.h"

#include <QtTest>

#include <memory>

namespace {

QByteArray valueOf(HKEY root, const char16_t *path, const char16_t *name, DWORD *type, LONG *rc)
{
    HKEY key = nullptr;
    *rc = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
    if (*rc != ERROR_SUCCESS)
        return QByteArray();
    DWORD size = 0;
    *rc = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    QByteArray data(int(size), '\0');
    if (*rc == ERROR_SUCCESS)
        *rc = RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE *>(data.data()), &size);
    RegCloseKey(key);
    return data;
}

QByteArray wide(const char16_t *text, int count)
{
    return QByteArray(reinterpret_cast<const char *>(text), count * 2);
}

} // namespace

class TestComRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void valueTypesAndLengths_data();
    void valueTypesAndLengths();
    void keysAndClassesView();
    void damagedHiveIsNotOverwritten_data();
    void damagedHiveIsNotOverwritten();
    void scripts_data();
    void scripts();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TestComRegistry::init()
{
    m_dir = new QTemporaryDir;
    qputenv("BRASKO_WINREG_DIR", m_dir->path().toLocal8Bit());
}

void TestComRegistry::cleanup()
{
    delete m_dir;
}

void TestComRegistry::valueTypesAndLengths_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("string") << uint(REG_SZ) << wide(u"abc", 4);
    QTest::newRow("string without terminator") << uint(REG_SZ) << wide(u"abc", 3);
    QTest::newRow("odd length") << uint(REG_SZ) << QByteArray("abc");
    QTest::newRow("dword") << uint(REG_DWORD) << QByteArray("\x01\x00\x00\x80", 4);
    QTest::newRow("multi") << uint(REG_MULTI_SZ) << wide(u"a\0bc\0", 6);
    QTest::newRow("binary with line breaks") << uint(REG_BINARY) << QByteArray("\n\r\0 %", 5);
    QTest::newRow("empty") << uint(REG_EXPAND_SZ) << QByteArray();
}

void TestComRegistry::valueTypesAndLengths()
{
    QFETCH(uint, type);
    QFETCH(QByteArray, data);
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Mevolan\\Client", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
             ERROR_SUCCESS);
    QCOMPARE(RegSetValueExW(key, u"File Path", 0, type, reinterpret_cast<const BYTE *>(data.constData()),
                            DWORD(data.size())),
             ERROR_SUCCESS);
    RegCloseKey(key);
    DWORD gotType = 0;
    LONG rc = 0;
    // Read back through another spelling of the key and value names.
    QCOMPARE(valueOf(HKEY_CURRENT_USER, u"SOFTWARE\\mevolan\\CLIENT", u"file path", &gotType, &rc), data);
    QCOMPARE(rc, ERROR_SUCCESS);
    QCOMPARE(uint(gotType), type);
    // A buffer one byte short: ERROR_MORE_DATA and the size needed.
    if (!data.isEmpty()) {
        QVERIFY(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mevolan\\Client", 0, KEY_READ, &key) == ERROR_SUCCESS);
        QByteArray small(data.size() - 1, '\0');
        DWORD size = DWORD(small.size());
        QCOMPARE(RegQueryValueExW(key, u"File Path", nullptr, nullptr, reinterpret_cast<BYTE *>(small.data()), &size),
                 ERROR_MORE_DATA);
        QCOMPARE(int(size), data.size());
        RegCloseKey(key);
    }
    // Nothing reached the machine hive.
    RegistryHive::Keys keys;
    QCOMPARE(RegistryHive(RegistryHive::Machine).read(&keys), ERROR_SUCCESS);
    QVERIFY(keys.empty());
}

void TestComRegistry::keysAndClassesView()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    QCOMPARE(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{A}\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    // Written below the machine's classes.
    QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\clsid\\{a}\\SUB", 0, KEY_READ, &key),
             ERROR_SUCCESS);
    RegCloseKey(key);
    QCOMPARE(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{A}"), ERROR_ACCESS_DENIED); // it has a subkey
    QCOMPARE(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{B}"), ERROR_FILE_NOT_FOUND);

    // The user's key is seen first through HKEY_CLASSES_ROOT.
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        QCOMPARE(
            RegCreateKeyExW(hive, u"Software\\Classes\\Prog", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        const std::u16string text = hive == HKEY_CURRENT_USER ? u"user" : u"machine";
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       DWORD((text.size() + 1) * 2));
        RegCloseKey(key);
    }
    DWORD type = 0;
    LONG rc = 0;
    QCOMPARE(valueOf(HKEY_CLASSES_ROOT, u"Prog", nullptr, &type, &rc), wide(u"user", 5));
    // Enumeration lists each name once.
    QCOMPARE(RegOpenKeyExW(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    QStringList names;
    for (DWORD i = 0;; ++i) {
        char16_t name[64];
        DWORD length = 64;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names << QString::fromUtf16(name, int(length));
    }
    RegCloseKey(key);
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("CLSID"), QStringLiteral("Prog")}));
}

void TestComRegistry::damagedHiveIsNotOverwritten_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("another file") << false;
    // Nothing waits for its writer (the plug-in would hang its browser).
    QTest::newRow("a FIFO") << true;
}

void TestComRegistry::damagedHiveIsNotOverwritten()
{
    QFETCH(bool, fifo);
    const QString file = QString::fromStdString(RegistryHive(RegistryHive::User).filePath());
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    std::unique_ptr<FifoTrap> trap;
    QFile f(file);
    if (fifo) {
        trap = std::make_unique<FifoTrap>(file);
        QVERIFY(trap->made());
    } else {
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("something else\n");
        f.close();
    }
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             ERROR_BADDB);
    if (trap) {
        QVERIFY(!trap->released());
        QVERIFY(!QFileInfo(file).isFile());
        return;
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("something else\n"));
}

void TestComRegistry::scripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("module");
    QTest::addColumn<uint>("result");
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("string with replacement")
        << QStringLiteral("HKCU { NoRemove Software { 'Q' { val Path = s '%MODULE%, 102' } } }")
        << QStringLiteral("/opt/q.so") << uint(S_OK) << QStringLiteral("Software\\Q") << QStringLiteral("Path")
        << wide(u"/opt/q.so, 102", 15);
    QTest::newRow("replacement text stays text")
        << QStringLiteral("HKCU { 'A' = s '%MODULE%' }") << QStringLiteral("/it's } { 'x'") << uint(S_OK)
        << QStringLiteral("A") << QString() << wide(u"/it's } { 'x'", 14);
    QTest::newRow("percent and quote") << QStringLiteral("HKCU { A = s '100%% ''sure''' }") << QString() << uint(S_OK)
                                       << QStringLiteral("A") << QString() << wide(u"100% 'sure'", 12);
    QTest::newRow("dword") << QStringLiteral("HKCU { A { val N = d '131473' } }") << QString() << uint(S_OK)
                           << QStringLiteral("A") << QStringLiteral("N") << QByteArray("\x91\x01\x02\x00", 4);
    QTest::newRow("binary") << QStringLiteral("HKCU { A { val B = b '00ff10' } }") << QString() << uint(S_OK)
                            << QStringLiteral("A") << QStringLiteral("B") << QByteArray("\x00\xff\x10", 3);
    QTest::newRow("multi") << QStringLiteral("HKCU { A { val M = m 'a\\0b' } }") << QString() << uint(S_OK)
                           << QStringLiteral("A") << QStringLiteral("M") << wide(u"a\0b\0\0", 5);
    QTest::newRow("unknown replacement") << QStringLiteral("HKCU { A = s '%NOPE%' }") << QString()
                                         << uint(DISP_E_EXCEPTION) << QString() << QString() << QByteArray();
    QTest::newRow("unclosed brace") << QStringLiteral("HKCU { A { B = s 'x' }") << QString() << uint(E_INVALIDARG)
                                    << QString() << QString() << QByteArray();
    QTest::newRow("unknown root") << QStringLiteral("HKXX { A }") << QString() << uint(E_INVALIDARG) << QString()
                                  << QString() << QByteArray();
    QTest::newRow("unclosed quote") << QStringLiteral("HKCU { A = s 'x }") << QString() << uint(E_INVALIDARG)
                                    << QString() << QString() << QByteArray();
}

void TestComRegistry::scripts()
{
    QFETCH(QString, script);
    QFETCH(QString, module);
    QFETCH(uint, result);
    QFETCH(QString, keyPath);
    QFETCH(QString, valueName);
    QFETCH(QByteArray, value);
    RegistryScript registrar;
    registrar.AddReplacement(u"MODULE", module.toStdU16String().c_str());
    QCOMPARE(uint(registrar.StringRegister(script.toStdU16String().c_str())), result);
    RegistryHive::Keys keys;
    QCOMPARE(RegistryHive(RegistryHive::User).read(&keys), ERROR_SUCCESS);
    if (result != S_OK) {
        QVERIFY(keys.empty()); // a script that does not parse writes nothing
        return;
    }
    DWORD type = 0;
    LONG rc = 0;
    const std::u16string name = valueName.toStdU16String();
    QCOMPARE(valueOf(HKEY_CURRENT_USER, keyPath.toStdU16String().c_str(), valueName.isEmpty() ? nullptr : name.c_str(),
                     &type, &rc),
             value);
    QCOMPARE(rc, ERROR_SUCCESS);
    // Unregistering removes what the script made, except NoRemove keys.
    QCOMPARE(registrar.StringUnregister(script.toStdU16String().c_str()), S_OK);
    QCOMPARE(RegistryHive(RegistryHive::User).read(&keys), ERROR_SUCCESS);
    QStringList left;
    for (const auto &k : keys)
        left << QString::fromStdString(k.second.path);
    QCOMPARE(left,
             script.contains(QLatin1String("NoRemove")) ? QStringList({QStringLiteral("Software")}) : QStringList());
}

QTEST_GUILESS_MAIN(TestComRegistry)
#include "test_comregistry.moc"
