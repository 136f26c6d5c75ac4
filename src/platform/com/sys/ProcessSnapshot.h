#pragma once

#include "WinTypes.h"

#include <string>
#include <vector>

// The processes of the machine, as a process snapshot lists them: from the folder laid out like
// /proc that BRASKO_PROC_DIR names, else from /proc. Zombies are left out.
struct ProcessEntry
{
    DWORD pid;
    // The executable's file name: of /proc/<pid>/exe when readable, else the kernel's name (comm).
    std::string exeName;
};

std::vector<ProcessEntry> processSnapshot();
