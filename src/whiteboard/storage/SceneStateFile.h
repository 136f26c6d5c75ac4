#pragma once

#include "SceneState.h"

#include <QList>
#include <QPointF>
#include <QString>

// The page state XML: writer and reader of a SceneState. Inserted pictures are written
// as "Item" 65538 naming a copy of the picture kept beside the state file.

// Writes the record atomically; false (and a log line) when the file cannot be written.
bool writeSceneStateFile(const SceneState *state, const QString &filePath);
// Appends the file's records to state; false (and a log line) on an open or XML error,
// with the records read before the error kept. An item with a number out of bounds (not
// finite, or beyond what a page can show) is skipped with a log line; page fields out of
// bounds keep their defaults, also with a log line.
bool readSceneStateFile(const QString &filePath, SceneState *state);

// "x y," for each point.
QString pointsToText(const QList<QPointF> &points);
QList<QPointF> pointsFromText(const QString &text);

// The name of the n-th picture copy of a page whose state file is stateFilePath.
QString pictureCopyFileName(const QString &stateFilePath, int n, const QString &suffix);
