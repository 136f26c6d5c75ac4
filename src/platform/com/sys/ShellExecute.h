#pragma once

// ShellExecute(Ex) of the layer: the verb "open" (or none) on an absolute path to an executable file
// starts it through posix_spawn in a session of its own, its arguments split from the parameter text
// by the Windows rules (CommandLine.h). Documents and relative paths are refused. Results above 32 mean
// success; 2 = file not found, 5 = access denied, 31 = no program for the file or verb.
#include "WinTypes.h"

#include <cstdint>

typedef void *HWND;
typedef void *HANDLE;

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_RESTORE 9
#define SEE_MASK_NOCLOSEPROCESS 0x40
#define SEE_MASK_FLAG_NO_UI 0x400

struct SHELLEXECUTEINFOW
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    intptr_t hInstApp;
    // The process id as a handle (with SEE_MASK_NOCLOSEPROCESS); CloseProcessHandle releases it.
    HANDLE hProcess;
};

intptr_t ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
BOOL ShellExecuteExW(SHELLEXECUTEINFOW *info);
// Reaps the process when it has ended (the handle is no longer usable).
void CloseProcessHandle(HANDLE process);
