#include "AsideFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

QString AsideFile::freeName(const QString &path, const QString &tag)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString base = QStringLiteral("%1.%2-%3").arg(path, tag, stamp);
    QString aside = base;
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = QStringLiteral("%1-%2").arg(base).arg(n);
    return aside;
}

QString AsideFile::move(const QString &path, const QString &tag)
{
    const QString aside = freeName(path, tag);
    return QFile::rename(path, aside) ? aside : QString();
}
