#pragma once

// The registration script runner: parses a script of keys and values under HKCR/HKCU/HKLM with
// the flags ForceRemove, NoRemove and Delete and the %NAME% replacements, and applies it in
// register or unregister mode through the registry calls of the layer. Replacements are expanded
// inside each name or value after parsing, so a replacement text never changes the script's form.
#include "WinTypes.h"

#include <map>
#include <string>

#define DISP_E_EXCEPTION ((HRESULT)0x80020009)

class RegistryScript
{
public:
    HRESULT AddReplacement(LPCOLESTR key, LPCOLESTR item);
    HRESULT ClearReplacements();
    // E_INVALIDARG for a malformed script (nothing is written), DISP_E_EXCEPTION for an unknown
    // replacement, else the first failing registry call's error.
    HRESULT StringRegister(LPCOLESTR script);
    HRESULT StringUnregister(LPCOLESTR script);

private:
    HRESULT run(LPCOLESTR script, bool doRegister);

    std::map<std::string, std::string> m_replacements; // by upper-case name
};
