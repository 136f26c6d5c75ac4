#pragma once

#include <QByteArray>
#include <QString>

// The result of one storage request: success, or the service's (or the
// transport's) error code, message and request id.
struct OssOutcome
{
    bool success = false;
    long httpStatus = 0;
    QString code;
    QString message;
    QString requestId;
    qint64 contentLength = 0; // bytes of the object body moved
    QByteArray etag;
    QByteArray body; // the answer body of small (XML) answers

    static OssOutcome failure(const QString &code, const QString &message)
    {
        OssOutcome o;
        o.code = code;
        o.message = message;
        return o;
    }
};
