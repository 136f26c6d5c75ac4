#include "SceneStateText.h"

#include "PageFileNumbers.h"

#include <QFileInfo>

QString pictureCopyFileName(const QString &stateFilePath, int n, const QString &suffix)
{
    return QStringLiteral("%1_picture_%2.%3").arg(QFileInfo(stateFilePath).completeBaseName()).arg(n).arg(suffix);
}

QString pointsToText(const QList<QPointF> &points)
{
    QString text;
    for (const QPointF &p : points)
        text += QStringLiteral("%1 %2,").arg(p.x()).arg(p.y());
    return text;
}

QList<QPointF> pointsFromText(const QString &text)
{
    QList<QPointF> points;
    PageFileNumbers::forEachPoint(QStringRef(&text), [&points](const QPointF &p) { points.append(p); });
    return points;
}
