#pragma once

#include "WinTypes.h"

#include <string>

// The module that holds the given address (a function or object of the library); what DllMain
// receives as its module handle.
HMODULE moduleFromAddress(const void *address);

// The module's full path (null: the program), with the terminator, in at most size characters.
// Returns the length without the terminator; when the path does not fit it is not cut: 0 is
// returned and nothing is written.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The full path as UTF-8; empty when unknown.
std::string modulePath(HMODULE module);
