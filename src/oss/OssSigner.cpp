#include "OssSigner.h"

#include <QLocale>
#include <QMap>

#include <openssl/evp.h>
#include <openssl/hmac.h>

OssSigner::OssSigner(const QString &keyId, const QString &keySecret)
    : m_keyId(keyId.toUtf8())
    , m_keySecret(keySecret.toUtf8())
{}

QByteArray OssSigner::httpDate(const QDateTime &when)
{
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT";
}

static QByteArray headerValue(const OssSigner::Headers &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QByteArray OssSigner::stringToSign(const QByteArray &verb, const Headers &headers, const QString &bucket,
                                   const QString &key, const QByteArray &subResources)
{
    QMap<QByteArray, QByteArray> oss;
    for (const auto &h : headers) {
        const QByteArray name = h.first.toLower();
        if (name.startsWith("x-oss-"))
            oss.insert(name, h.second.trimmed());
    }
    QByteArray s = verb + '\n' + headerValue(headers, "Content-MD5") + '\n' + headerValue(headers, "Content-Type") +
                   '\n' + headerValue(headers, "Date") + '\n';
    for (auto it = oss.cbegin(); it != oss.cend(); ++it)
        s += it.key() + ':' + it.value() + '\n';
    s += '/' + bucket.toUtf8() + '/' + key.toUtf8();
    // Sub-resources are passed in their signed order (sorted by name) and unencoded.
    if (!subResources.isEmpty())
        s += '?' + subResources;
    return s;
}

QByteArray OssSigner::authorization(const QByteArray &verb, const Headers &headers, const QString &bucket,
                                    const QString &key, const QByteArray &subResources) const
{
    const QByteArray data = stringToSign(verb, headers, bucket, key, subResources);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), m_keySecret.constData(), m_keySecret.size(),
         reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()), md, &len);
    return "OSS " + m_keyId + ':' + QByteArray(reinterpret_cast<const char *>(md), int(len)).toBase64();
}
