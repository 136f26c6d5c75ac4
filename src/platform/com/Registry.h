#pragma once

// The registry calls of the layer over the file-backed hives (RegistryHive): HKEY_LOCAL_MACHINE is
// the machine hive, HKEY_CURRENT_USER the user hive, and HKEY_CLASSES_ROOT the merged view of
// HKCU\Software\Classes over HKLM\Software\Classes (writes go to the machine one unless the key
// exists for the user), unless RegOverridePredefKey points it elsewhere.
#include "WinTypes.h"

struct HKEY__;
typedef HKEY__ *HKEY;

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_WOW64_64KEY 0x0100
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define ERROR_KEY_DELETED 1018L

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, HKEY *result);
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM sam,
                     void *security, HKEY *result, DWORD *disposition);
LONG RegCloseKey(HKEY key);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
// data null: only the type and size. A buffer too small gives ERROR_MORE_DATA and the size needed.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD *reserved, DWORD *type, BYTE *data, DWORD *size);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED while it has some).
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes the subkey with everything below it; a null subKey empties the key itself.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);
// The index-th direct subkey's name; ERROR_NO_MORE_ITEMS past the end.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD *nameLength, DWORD *reserved, LPWSTR keyClass,
                   DWORD *classLength, void *lastWriteTime);
LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, DWORD *classLength, DWORD *reserved, DWORD *subKeys,
                      DWORD *maxSubKeyLength, DWORD *maxClassLength, DWORD *values, DWORD *maxValueNameLength,
                      DWORD *maxValueLength, DWORD *securityDescriptor, void *lastWriteTime);
// Redirects a predefined key (HKEY_CLASSES_ROOT) to another open key for this process; null restores it.
LONG RegOverridePredefKey(HKEY key, HKEY newKey);
