#include "RecordFileInfo.h"

#include <QRegularExpression>

bool RecordFileInfo::isValidName(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}_[0-9]{2}_[0-9]{2}_[0-9]{2}_[A-Za-z0-9_]+\\.mp4")));
    return pattern.match(name).hasMatch();
}

qint64 RecordFileInfo::sizeBytes() const
{
    if (size.isEmpty() || size.size() > 18)
        return -1;
    for (const QChar c : size)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return size.toLongLong();
}
