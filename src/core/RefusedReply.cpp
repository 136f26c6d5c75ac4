#include "RefusedReply.h"

#include <QPointer>
#include <QTimer>

RefusedReply::RefusedReply(QNetworkAccessManager *manager, QNetworkAccessManager::Operation operation,
                           const QNetworkRequest &request, const QString &why)
    : QNetworkReply(manager)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setError(ConnectionRefusedError, why);
    QPointer<QNetworkAccessManager> owner(manager);
    QTimer::singleShot(0, this, [this, owner] {
        setFinished(true);
        emit errorOccurred(ConnectionRefusedError);
        emit finished();
        if (owner)
            emit owner->finished(this);
    });
}

qint64 RefusedReply::readData(char *data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}
