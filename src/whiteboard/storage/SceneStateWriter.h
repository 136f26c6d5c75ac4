#pragma once

#include "SceneState.h"

#include <QString>

// The page state XML, written: the page, its items kind by kind and the records kept from the
// file it was read from, after the copies of its inserted pictures ("Item" 65538 names a copy
// kept beside the state file).

// Writes the record atomically, after the copies of its inserted pictures; false (and a log
// line naming the cause) when the file or a copy cannot be written: the earlier state file then
// stays as it was. The copies take names that no kept record names, and the copies of earlier
// saves that neither this save nor a kept record names are removed. bytes: what the file and
// its picture copies take; errorNumber: the system's error of the write that failed (0 when
// none is known).
bool writeSceneStateFile(const SceneState *state, const QString &filePath, qint64 *bytes = nullptr,
                         int *errorNumber = nullptr);
