#pragma once

#include "SceneState.h"
#include "SceneStateReader.h"
#include "SceneStateWriter.h"

#include <QList>
#include <QPointF>
#include <QString>

// The page state file: its reader and writer, and the text forms they share.

// "x y," for each point.
QString pointsToText(const QList<QPointF> &points);
QList<QPointF> pointsFromText(const QString &text);

// The name of the n-th picture copy of a page whose state file is stateFilePath.
QString pictureCopyFileName(const QString &stateFilePath, int n, const QString &suffix);
