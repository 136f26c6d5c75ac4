#pragma once

#include <QByteArray>
#include <QString>

// Where the storage service is and how buckets are addressed: "host", "host:port"
// or a URL. Without a scheme the service is reached over https. IP addresses and
// local names are addressed path-style ("/bucket/key"), other hosts
// virtual-hosted ("bucket.host/key").
class OssEndpoint
{
public:
    static OssEndpoint parse(const QString &text);

    bool isValid() const { return !m_host.isEmpty(); }
    QString scheme() const { return m_scheme; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    bool pathStyle() const { return m_pathStyle; }

    // The request URL; subResources is the query without "?" (already encoded).
    QByteArray url(const QString &bucket, const QString &key, const QByteArray &subResources = QByteArray()) const;
    // Object keys are sent with every byte but unreserved characters and "/" percent-encoded.
    static QByteArray encodeKey(const QString &key);

private:
    QString m_scheme;
    QString m_host;
    int m_port = -1;
    bool m_pathStyle = false;
};
