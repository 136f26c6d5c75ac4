#pragma once

#include "SceneState.h"

#include <QString>

class PageAllowance;

// The page state XML, read into a SceneState.

// Appends the file's records to state; false (and a log line) on an open or XML error, with
// the records read before the error kept. The file is read only when it is a regular file.
// Elements nested deeper than PageFileNumbers::MaxDepth end the read where the bound is
// crossed, as an XML error does (with its own log line). An item record that is out of bounds
// (a number not finite, or beyond what a page can show), of a kind this version does not know,
// or a picture the page does not take, is not put up but kept as it was found
// (state->keptRecords), with a log line; page fields out of bounds keep their defaults, also with
// a log line. The items are taken in file order while what they hold in memory (a picture's
// decoded size included, read from its header; a kept record by its text) fits the page's
// allowance (PageAllowance::page) and shared, when given (the pages read together); from the
// first that does not fit on, the items are skipped with one log line and the file is not read
// further. Whenever the file holds more than the record and its kept records, state->readInPart
// is set. Without pictureFiles, the picture copies are not looked at: each picture counts by
// its name alone (to learn which copies a page names).
bool readSceneStateFile(const QString &filePath, SceneState *state, PageAllowance *shared = nullptr,
                        bool pictureFiles = true);
