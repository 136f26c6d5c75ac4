#include "IniFileCheck.h"

#include "FileTrust.h"

QString IniFileCheck::refusal(const QString &path)
{
    QString why;
    qint64 bytes = 0;
    switch (FileTrust::examine(path, FileTrust::FollowLinks, &why, &bytes)) {
    case FileTrust::NotRegular:
        return QStringLiteral("is not a regular file (%1)").arg(why);
    case FileTrust::Regular:
        if (bytes > maxFileBytes)
            return QStringLiteral("holds %1 bytes, more than %2").arg(bytes).arg(maxFileBytes);
        break;
    case FileTrust::Missing:
    case FileTrust::Unreadable:
        break;
    }
    return QString();
}
