#pragma once

#include <QString>

#include <functional>

class QUrl;

// Whether a service on this machine may be sent anything: the kernel's socket tables name the
// owner of every socket listening where a connection to it arrives (that address, or every
// address of its family; an IPv6 one also takes IPv4), and only one of this user's is. What
// a connection reaches elsewhere (another machine) is not looked at here. A refusal is told to
// the listener set for it (the program tells the user), from the thread that refused.
class LocalServiceCheck
{
public:
    // Where the socket tables are read (as /proc/net/tcp and /proc/net/tcp6); a test hands its own.
    struct Tables
    {
        Tables(); // the machine's own
        QString tcp;
        QString tcp6;
    };

    enum Verdict {
        Remote,        // another machine: not looked at
        Proven,        // it listens on this machine, and every listener there is this user's
        NobodyListens, // on this machine, nothing listens there (a connection is refused)
        OtherUser,     // a listener there is another account's (uid)
        Unknown        // the tables cannot be read
    };

    struct Finding
    {
        Verdict verdict = Unknown;
        QString service; // "address:port" as looked at
        uint uid = 0;    // the other account's
        // The listener's socket (its inode): another socket there is another service.
        quint64 socket = 0;
        // Remote, Proven and NobodyListens: nothing of this user's reaches another account.
        bool allowed() const { return verdict == Remote || verdict == Proven || verdict == NobodyListens; }
        // Why it is refused, for the log (empty when allowed).
        QString why() const;
    };

    // An address in text form (IPv4 or IPv6, brackets allowed) and a port.
    static Finding ofAddress(const QString &address, int port, const Tables &tables = Tables());
    // A host as a URL names it: a name is looked up; when any of its addresses is on this
    // machine, that one is looked at.
    static Finding ofHost(const QString &host, int port, const Tables &tables = Tables());
    // The host and port of a URL (the scheme's usual port when it names none).
    static Finding ofUrl(const QUrl &url, const Tables &tables = Tables());

    // The check before sending: true when allowed; a refusal is reported.
    static bool allow(const Finding &finding);

    // The check as a transfer library's callback between connecting and sending (libcurl's
    // CURLOPT_PREREQFUNCTION, with a QString for the refusal as its data): it looks at the
    // address actually connected, whatever name or redirect led there. Returns 0 to go on, 1 to
    // stop with nothing sent (*refusal says why; reported).
    static int beforeSending(void *refusal, char *peerAddress, char *ownAddress, int peerPort, int ownPort);

    // Told of every refusal: the service ("address:port") and why.
    using RefusalListener = std::function<void(const QString &service, const QString &why)>;
    static void setRefusalListener(RefusalListener listener);
    // A refusal found elsewhere (a service of this user that fails a check of its own).
    static void report(const QString &service, const QString &why);
};
