#pragma once

#include "SceneState.h"

#include <QList>
#include <QPointF>
#include <QString>

class PageAllowance;

// The page state XML: writer and reader of a SceneState. Inserted pictures are written
// as "Item" 65538 naming a copy of the picture kept beside the state file.

// Writes the record atomically, after the copies of its inserted pictures; false (and a log
// line) when the file or a copy cannot be written: the earlier state file then stays as it
// was. bytes: what the file and its picture copies take; errorNumber: the system's error of
// the write that failed (0 when none is known).
bool writeSceneStateFile(const SceneState *state, const QString &filePath, qint64 *bytes = nullptr,
                         int *errorNumber = nullptr);
// Appends the file's records to state; false (and a log line) on an open or XML error,
// with the records read before the error kept. The file is read only when it is a regular
// file. An item with a number out of bounds (not finite, or beyond what a page can show) is
// skipped with a log line; page fields out of bounds keep their defaults, also with a log line.
// The items are taken in file order while what they hold in memory (a picture's decoded size
// included, read from its header) fits the page's allowance (PageAllowance::page) and shared,
// when given (the pages read together); from the first that does not fit on, the items are
// skipped with one log line and the file is not read further. Whenever something of the file
// is not taken, state->readInPart is set. Without pictureFiles, the picture copies are not
// looked at: each picture counts by its name alone (to learn which copies a page names).
bool readSceneStateFile(const QString &filePath, SceneState *state, PageAllowance *shared = nullptr,
                        bool pictureFiles = true);

// "x y," for each point.
QString pointsToText(const QList<QPointF> &points);
QList<QPointF> pointsFromText(const QString &text);

// The name of the n-th picture copy of a page whose state file is stateFilePath.
QString pictureCopyFileName(const QString &stateFilePath, int n, const QString &suffix);
