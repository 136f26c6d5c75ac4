#include "LocalServiceCheck.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QUrl>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// An address as the tables hold it: IPv4 (an IPv4-mapped IPv6 one too) or IPv6.
struct Address
{
    bool v4 = true;
    quint8 bytes[16] = {};

    bool operator==(const Address &other) const
    {
        return v4 == other.v4 && std::memcmp(bytes, other.bytes, v4 ? 4 : 16) == 0;
    }
    bool isUnspecified() const
    {
        static const quint8 zero[16] = {};
        return std::memcmp(bytes, zero, v4 ? 4 : 16) == 0;
    }
    QString text() const
    {
        char buffer[INET6_ADDRSTRLEN] = {};
        inet_ntop(v4 ? AF_INET : AF_INET6, bytes, buffer, sizeof buffer);
        return v4 ? QString::fromLatin1(buffer) : QStringLiteral("[%1]").arg(QString::fromLatin1(buffer));
    }
};

const quint8 kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

Address fromV6(const quint8 *bytes)
{
    Address a;
    if (std::memcmp(bytes, kMappedPrefix, 12) == 0) {
        std::memcpy(a.bytes, bytes + 12, 4);
    } else {
        a.v4 = false;
        std::memcpy(a.bytes, bytes, 16);
    }
    return a;
}

Address fromSockaddr(const sockaddr *sa)
{
    Address a;
    if (sa->sa_family == AF_INET)
        std::memcpy(a.bytes, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, 4);
    else
        a = fromV6(reinterpret_cast<const quint8 *>(&reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr));
    return a;
}

bool parseLiteral(QString text, Address *a)
{
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    const QByteArray latin = text.toLatin1();
    quint8 v6[16];
    if (inet_pton(AF_INET, latin.constData(), a->bytes) == 1) {
        a->v4 = true;
        return true;
    }
    if (inet_pton(AF_INET6, latin.constData(), v6) == 1) {
        *a = fromV6(v6);
        return true;
    }
    return false;
}

// Where a connection to a goes: to the unspecified address, the loopback one.
Address destination(Address a)
{
    if (a.isUnspecified()) {
        if (a.v4)
            a.bytes[0] = 127, a.bytes[3] = 1;
        else
            a.bytes[15] = 1;
    }
    return a;
}

// An address of this machine: loopback, unspecified or one of its interfaces'.
bool onThisMachine(const Address &a)
{
    static const quint8 loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (a.isUnspecified() || (a.v4 && a.bytes[0] == 127) || (!a.v4 && std::memcmp(a.bytes, loopback6, 16) == 0))
        return true;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs *i = list; i && !found; i = i->ifa_next) {
        if (i->ifa_addr && (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6))
            found = fromSockaddr(i->ifa_addr) == a;
    }
    freeifaddrs(list);
    return found;
}

// One row's address "hex:port" as the kernel prints it: each 32-bit word in the machine's order.
bool parseTableAddress(const QByteArray &field, bool v6, Address *a, int *port)
{
    const int colon = field.indexOf(':');
    const int digits = v6 ? 32 : 8;
    if (colon != digits)
        return false;
    quint8 bytes[16];
    for (int word = 0; word < digits / 8; ++word) {
        bool ok = false;
        const quint32 value = field.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
        std::memcpy(bytes + 4 * word, &value, 4);
    }
    if (v6) {
        *a = fromV6(bytes);
    } else {
        a->v4 = true;
        std::memcpy(a->bytes, bytes, 4);
    }
    bool ok = false;
    *port = field.mid(colon + 1).toInt(&ok, 16);
    return ok;
}

// A listener on (listening, v6 table) takes connections to target.
bool takes(const Address &listening, bool v6Table, const Address &target)
{
    if (listening == target)
        return true;
    // Every address of its family; an IPv6 socket takes IPv4 too (unless it was made IPv6
    // only, which the table does not tell: counted all the same, the stricter reading).
    return listening.isUnspecified() && (v6Table || target.v4);
}

enum class Read { Ok, Missing, Unreadable };

Read readTable(const QString &path, QByteArray *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? Read::Unreadable : Read::Missing;
    *text = file.readAll();
    return Read::Ok;
}

LocalServiceCheck::Finding look(const Address &address, int port, const LocalServiceCheck::Tables &tables)
{
    LocalServiceCheck::Finding f;
    const Address target = destination(address);
    f.service = QStringLiteral("%1:%2").arg(address.text()).arg(port);
    if (!onThisMachine(address)) {
        f.verdict = LocalServiceCheck::Remote;
        return f;
    }
    bool mine = false;
    const uint me = uint(geteuid());
    for (const bool v6 : {false, true}) {
        QByteArray text;
        const Read read = readTable(v6 ? tables.tcp6 : tables.tcp, &text);
        // Without IPv6 there is no IPv6 table (and nothing listens there).
        if (read == Read::Unreadable || (read == Read::Missing && !v6)) {
            f.verdict = LocalServiceCheck::Unknown;
            return f;
        }
        const QList<QByteArray> lines = text.split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            if (fields.size() < 10 || fields.at(3) != "0A")
                continue;
            Address listening;
            int listeningPort = 0;
            if (!parseTableAddress(fields.at(1), v6, &listening, &listeningPort) || listeningPort != port ||
                !takes(listening, v6, target))
                continue;
            bool ok = false;
            const uint uid = fields.at(7).toUInt(&ok);
            if (!ok || uid != me) {
                f.verdict = ok ? LocalServiceCheck::OtherUser : LocalServiceCheck::Unknown;
                f.uid = uid;
                return f;
            }
            mine = true;
            f.socket = fields.at(9).toULongLong();
        }
    }
    f.verdict = mine ? LocalServiceCheck::Proven : LocalServiceCheck::NobodyListens;
    return f;
}

// Names looked up lately that name no address of this machine, with when that was.
QMutex s_namesMutex;
QHash<QString, qint64> s_remoteNames;
const qint64 kRemoteNameMs = 10000;

QMutex s_listenerMutex;
LocalServiceCheck::RefusalListener s_listener;
} // namespace

LocalServiceCheck::Tables::Tables()
    : tcp(QStringLiteral("/proc/net/tcp"))
    , tcp6(QStringLiteral("/proc/net/tcp6"))
{}

QString LocalServiceCheck::Finding::why() const
{
    switch (verdict) {
    case OtherUser:
        return QStringLiteral("a program of another account (uid %1) listens on %2").arg(uid).arg(service);
    case Unknown:
        return QStringLiteral("who listens on %1 cannot be told").arg(service);
    default:
        return QString();
    }
}

LocalServiceCheck::Finding LocalServiceCheck::ofAddress(const QString &address, int port, const Tables &tables)
{
    Address a;
    if (!parseLiteral(address, &a)) {
        Finding f;
        f.service = QStringLiteral("%1:%2").arg(address).arg(port);
        return f;
    }
    return look(a, port, tables);
}

LocalServiceCheck::Finding LocalServiceCheck::ofHost(const QString &host, int port, const Tables &tables)
{
    Address literal;
    if (parseLiteral(host, &literal))
        return look(literal, port, tables);
    const QString name = host.toLower();
    Finding remote;
    remote.verdict = Remote;
    remote.service = QStringLiteral("%1:%2").arg(host).arg(port);
    QList<Address> addresses;
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"))) {
        parseLiteral(QStringLiteral("127.0.0.1"), &literal);
        addresses << literal;
        parseLiteral(QStringLiteral("::1"), &literal);
        addresses << literal;
    } else {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        {
            QMutexLocker lock(&s_namesMutex);
            const auto known = s_remoteNames.constFind(name);
            if (known != s_remoteNames.cend() && now - known.value() < kRemoteNameMs)
                return remote;
        }
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        // A name that cannot be looked up reaches nothing.
        if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0)
            return remote;
        for (const addrinfo *i = found; i; i = i->ai_next) {
            const Address a = fromSockaddr(i->ai_addr);
            if (onThisMachine(a))
                addresses << a;
        }
        freeaddrinfo(found);
        if (addresses.isEmpty()) {
            QMutexLocker lock(&s_namesMutex);
            if (s_remoteNames.size() > 256)
                s_remoteNames.clear();
            s_remoteNames.insert(name, now);
            return remote;
        }
    }
    // The strictest of what its addresses on this machine find.
    Finding result;
    result.verdict = NobodyListens;
    for (const Address &a : qAsConst(addresses)) {
        const Finding f = look(a, port, tables);
        if (f.verdict == OtherUser || f.verdict == Unknown)
            return f;
        if (f.verdict == Proven || result.service.isEmpty())
            result = f;
    }
    return result;
}

LocalServiceCheck::Finding LocalServiceCheck::ofUrl(const QUrl &url, const Tables &tables)
{
    const QString scheme = url.scheme().toLower();
    int usual = -1;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        usual = 80;
    else if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        usual = 443;
    else if (scheme == QLatin1String("rtsp"))
        usual = 554;
    else if (scheme == QLatin1String("rtsps"))
        usual = 322;
    if (url.host().isEmpty() || (usual < 0 && url.port() < 0)) {
        // Not a connection to a service (a file, a page of the program's own).
        Finding f;
        f.verdict = Remote;
        return f;
    }
    return ofHost(url.host(), url.port(usual), tables);
}

int LocalServiceCheck::beforeSending(void *refusal, char *peerAddress, char *ownAddress, int peerPort, int ownPort)
{
    Q_UNUSED(ownAddress)
    Q_UNUSED(ownPort)
    const Finding f = ofAddress(QString::fromLatin1(peerAddress), peerPort);
    if (allow(f))
        return 0;
    *static_cast<QString *>(refusal) = f.why();
    return 1;
}

bool LocalServiceCheck::allow(const Finding &finding)
{
    if (finding.allowed())
        return true;
    report(finding.service, finding.why());
    return false;
}

void LocalServiceCheck::setRefusalListener(RefusalListener listener)
{
    QMutexLocker lock(&s_listenerMutex);
    s_listener = std::move(listener);
}

void LocalServiceCheck::report(const QString &service, const QString &why)
{
    RefusalListener listener;
    {
        QMutexLocker lock(&s_listenerMutex);
        listener = s_listener;
    }
    if (listener)
        listener(service, why);
}
