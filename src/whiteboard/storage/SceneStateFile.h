#pragma once

#include "SceneState.h"
#include "SceneStateReader.h"
#include "SceneStateText.h"
#include "SceneStateWriter.h"

// The page state file: its reader and writer, and the text forms they share.
