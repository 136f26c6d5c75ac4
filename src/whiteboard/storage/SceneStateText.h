#pragma once

#include <QList>
#include <QPointF>
#include <QString>

// The text forms the page state file's reader and writer share.

// "x y," for each point.
QString pointsToText(const QList<QPointF> &points);
QList<QPointF> pointsFromText(const QString &text);

// The name of the n-th picture copy of a page whose state file is stateFilePath.
QString pictureCopyFileName(const QString &stateFilePath, int n, const QString &suffix);
