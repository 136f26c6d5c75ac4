#pragma once

#include "WinTypes.h"

#include <mutex>

// The optional support log: written only where the folder "C:\log\qvd\IE" exists (drive C is the
// folder BRASKO_DRIVE_C names). One object per process; records never interleave.
class DebugLog
{
public:
    // Uses "C:\log\qvd\IE" when it is a folder owned by root or by this user.
    static void InitLogFolder();
    static void SetLogFolder(LPCWSTR folder);
    static void OpenLogFile();
    static void WriteLog(LPCWSTR message);
    // Closes the file and forgets the folder, as at load.
    static void Close();

    ~DebugLog();

private:
    static DebugLog &self();

    std::mutex m_mutex;
    OLECHAR m_folder[1024] = {};
    int m_fd = -1;
};
