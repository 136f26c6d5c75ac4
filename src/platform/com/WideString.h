#pragma once

#include "WinTypes.h"

#include <string>

// Wide-string helpers of the layer (lstrlenW, lstrcmpiW) and UTF-8 conversions for paths.
int lstrlenW(LPCWSTR s);
// Compares ignoring the case of ASCII letters; <0, 0, >0 like the system call.
int lstrcmpiW(LPCWSTR a, LPCWSTR b);

std::u16string utf8ToWide(const std::string &text);
std::string wideToUtf8(const std::u16string &text);
std::string wideToUtf8(LPCWSTR text);
