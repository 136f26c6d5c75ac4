#pragma once

#include "WinTypes.h"

#define CP_ACP 0
#define CP_UTF8 65001

// The system ANSI code page: BRASKO_ACP (a code page number, e.g. 936) when set, else 65001.
UINT GetACP();

// Converts UTF-16 to the code page (CP_ACP: the system ANSI code page). cchWide -1 includes the
// terminator. Characters the code page lacks become defaultChar ("?" when null), and *usedDefault
// is set. cbMulti 0 asks for the size. Returns the bytes written, or 0 on failure.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWide, char *multi, int cbMulti,
                        const char *defaultChar, BOOL *usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, const char *multi, int cbMulti, LPWSTR wide, int cchWide);
