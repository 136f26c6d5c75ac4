#pragma once

#include "WinTypes.h"

// Length-prefixed wide strings: a 32-bit byte count before the characters, a terminator after.
BSTR SysAllocString(LPCOLESTR text);
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
