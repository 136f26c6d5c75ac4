#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The daily logs' lines of an application folder, oldest first, without their times.
inline QStringList appLogTexts(const QString &appDir)
{
    QStringList texts;
    for (const QByteArray &line : appLog(appDir).split('\n')) {
        if (!line.isEmpty())
            texts << QString::fromUtf8(line.mid(line.indexOf("> ") + 2));
    }
    return texts;
}
