#include "OssEndpoint.h"

#include <QHostAddress>
#include <QUrl>

OssEndpoint OssEndpoint::parse(const QString &text)
{
    OssEndpoint e;
    const QString t = text.trimmed();
    const QUrl url = QUrl(t.contains(QLatin1String("://")) ? t : QStringLiteral("https://") + t, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return e;
    e.m_scheme = url.scheme();
    e.m_host = url.host();
    e.m_port = url.port();
    QHostAddress address;
    e.m_pathStyle =
        address.setAddress(e.m_host) || e.m_host == QLatin1String("localhost") || !e.m_host.contains(QLatin1Char('.'));
    return e;
}

QByteArray OssEndpoint::encodeKey(const QString &key)
{
    return QUrl::toPercentEncoding(key, "/");
}

QByteArray OssEndpoint::url(const QString &bucket, const QString &key, const QByteArray &subResources) const
{
    const bool ipv6 = m_host.contains(QLatin1Char(':'));
    QByteArray hostPart = (ipv6 ? "[" + m_host.toUtf8() + "]" : m_host.toUtf8());
    if (!m_pathStyle)
        hostPart = bucket.toUtf8() + '.' + hostPart;
    if (m_port > 0)
        hostPart += ':' + QByteArray::number(m_port);
    QByteArray u = m_scheme.toUtf8() + "://" + hostPart + '/';
    if (m_pathStyle)
        u += bucket.toUtf8() + '/';
    u += encodeKey(key);
    if (!subResources.isEmpty())
        u += '?' + subResources;
    return u;
}
