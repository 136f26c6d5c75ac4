#pragma once

#include "WinTypes.h"

#include <string>

// Maps a Windows path on drive C ("C:\log\qvd\IE") to the folder that stands for that drive:
// BRASKO_DRIVE_C when set, else "/". Separators become "/". Other drives and relative paths give "".
std::string mapDrivePath(LPCWSTR windowsPath);
