#pragma once

#include "ComInterfaces.h"
#include "Registry.h"
#include "TestHttpServer.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The page's side of the plug-in for the run tests: the library loaded as a browser loads it, one
// control with a sink that records every OnRunState as "state,progress", and around it a private
// registry, drive C and temporary folder, the client and installer stand-ins, and an https server
// on the download host list whose installers are signed with the test's key.
class QuenvaroPage
{
public:
    QuenvaroPage();
    ~QuenvaroPage();

    // Once per test program: the server's certificate and the signing keys.
    bool makeKeys();
    // Per case: folders, registry, server, library and a control with the sink advised; with the
    // debug log's folder (drive C) made first, the control writes its records.
    bool open(bool withDebugLog = false);
    void close();

    HRESULT run2(const QString &url, const QString &group, const QString &product, const QString &cmd,
                 bool viaRun = false);
    void releaseControl();
    HRESULT canUnloadNow() const;
    // Dispatches the thread's messages (the host's message loop) until done() or the time is up.
    bool pumpUntil(const std::function<bool()> &done, int ms);

    QStringList &events();
    TestHttpServer &server() { return *m_server; }
    void stopServer() { m_server.reset(); }
    QString url(const QString &path) const;
    QString path(const QString &name) const;
    QString client() const { return m_client; }
    // The files in the plug-in's private folders below the temporary folder.
    QStringList privateFiles() const;
    // The lines a stand-in wrote to a file of the case's folder.
    QStringList argvOf(const QString &file) const;
    // The installer stand-in with its detached signature (made with the other key when asked).
    QByteArray installer() const;
    QByteArray signatureOf(const QByteArray &bytes, bool otherKey = false) const;
    // The installer and its signature under /files/<name> and /files/<name>.sig.
    bool serveSignedInstaller(const QString &name);
    // The debug log's messages, each record's time and thread left off.
    QStringList debugLog() const;

    static void setMulti(HKEY root, const char16_t *path, const char16_t *name, const QStringList &items);
    static void setText(HKEY root, const char16_t *path, const char16_t *name, const QString &value);
    static void setNumber(HKEY root, const char16_t *path, const char16_t *name, DWORD type, quint64 value);

private:
    class Sink;

    QTemporaryDir m_keys;
    QString m_cert, m_certKey, m_signKey, m_signPub, m_otherKey;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    void *m_lib = nullptr;
    HRESULT (*m_getClassObject)(REFCLSID, REFIID, void **) = nullptr;
    HRESULT (*m_canUnloadNow)() = nullptr;
    IDispatch *m_control = nullptr;
    std::unique_ptr<Sink> m_sink;
    QString m_client;
};
