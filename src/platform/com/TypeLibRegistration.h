#pragma once

// Type library registration. There are no type library files here: a library is described by
// TypeLibDescription (what RegisterTypeLib reads from one) and registration writes the keys the
// system writes: TypeLib\{LIBID}\<major.minor> with FLAGS, HELPDIR and 0\win64, and
// Interface\{IID} for each interface with its proxy/stub class and TypeLib.
#include "Guid.h"

#include <vector>

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

struct TypeLibInterface
{
    const IID *iid;
    const char16_t *name;
    bool dispinterface; // a pure dispinterface (proxy PSDispatch), else dual (PSOAInterface)
};

struct TypeLibDescription
{
    GUID libid;
    WORD major;
    WORD minor;
    const char16_t *helpString;
    std::vector<TypeLibInterface> interfaces;
};

// Machine-wide (HKLM\Software\Classes) and per-user (HKCU\Software\Classes) forms.
HRESULT RegisterTypeLib(const TypeLibDescription &lib, LPCOLESTR fullPath, LPCOLESTR helpDir);
HRESULT RegisterTypeLibForUser(const TypeLibDescription &lib, LPCOLESTR fullPath, LPCOLESTR helpDir);
// Removes the version's keys, the interfaces registered for it, and the library key when empty.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);
HRESULT UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);
