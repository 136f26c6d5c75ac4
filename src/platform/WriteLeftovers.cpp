#include "WriteLeftovers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString WriteLeftovers::targetOf(const QString &fileName)
{
    static const QRegularExpression leftover(QStringLiteral("^(.+)\\.([A-Za-z]{6})$"));
    const QRegularExpressionMatch match = leftover.match(fileName);
    if (!match.hasMatch())
        return QString();
    const QString letters = match.captured(2);
    if (letters == letters.toLower() || letters == letters.toUpper())
        return QString();
    return match.captured(1);
}

QStringList WriteLeftovers::remove(const QDir &folder, const QRegularExpression &targetName)
{
    const QRegularExpression whole(QRegularExpression::anchoredPattern(targetName.pattern()),
                                   targetName.patternOptions());
    QStringList removed;
    const QStringList names = folder.entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        const QString target = targetOf(name);
        if (target.isEmpty() || !whole.match(target).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        // A link is removed itself; a folder (also through a link) is never a leftover.
        const QFileInfo info(path);
        if (!info.isSymLink() && info.isDir())
            continue;
        if (QFile::remove(path))
            removed << path;
    }
    return removed;
}

QStringList WriteLeftovers::remove(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    return remove(target.absoluteDir(), QRegularExpression(QRegularExpression::escape(target.fileName())));
}
