#pragma once

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

// The JSON bodies of the requests in a local server's log whose path ends with pathEnd, in the
// order they arrived (the index entries the web service got, for one).
inline QList<QJsonObject> postedJson(const QJsonArray &log, const QString &pathEnd)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : log) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("path")).toString().endsWith(pathEnd))
            out << QJsonDocument::fromJson(LocalServerProcess::body(e)).object();
    }
    return out;
}
