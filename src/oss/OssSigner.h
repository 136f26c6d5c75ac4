#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// OSS V1 header signatures:
//   Authorization: OSS <id>:base64(HMAC-SHA1(secret, VERB \n Content-MD5 \n Content-Type \n Date \n
//                  <sorted lower-case x-oss-* headers "name:value\n"> /bucket/key[?sub-resources]))
class OssSigner
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    OssSigner(const QString &keyId, const QString &keySecret);

    // The "Date" header text, RFC 1123 in GMT.
    static QByteArray httpDate(const QDateTime &when = QDateTime::currentDateTimeUtc());

    static QByteArray stringToSign(const QByteArray &verb, const Headers &headers, const QString &bucket,
                                   const QString &key, const QByteArray &subResources);

    // The "Authorization" header value for a request carrying these headers
    // (Content-MD5, Content-Type, Date and any x-oss-* among them).
    QByteArray authorization(const QByteArray &verb, const Headers &headers, const QString &bucket, const QString &key,
                             const QByteArray &subResources) const;

private:
    QByteArray m_keyId;
    QByteArray m_keySecret;
};
