#pragma once

#include "WinTypes.h"

// The calling thread's locale identifier. It changes nothing else here; callers that switch it
// for a sequence restore it afterwards.
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);
