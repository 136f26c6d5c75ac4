#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

// The reply of a request that is not sent: it fails with ConnectionRefusedError and why as its
// error text, once the caller's event loop runs (as a reply that went out would), and its
// manager says it finished as for any reply.
class RefusedReply : public QNetworkReply
{
    Q_OBJECT
public:
    RefusedReply(QNetworkAccessManager *manager, QNetworkAccessManager::Operation operation,
                 const QNetworkRequest &request, const QString &why);

    void abort() override {}

protected:
    qint64 readData(char *data, qint64 maxSize) override;
};
