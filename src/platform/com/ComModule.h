#pragma once

// The module object of a COM server library: lock count, termination callbacks, the global
// interface table, and the registration scripts' common replacements, per-user switch and MODULE.
#include "ComInterfaces.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RegistryScript;

class ComModule
{
public:
    ComModule();
    virtual ~ComModule();

    virtual LONG Lock();
    virtual LONG Unlock();
    virtual LONG GetLockCount();
    virtual HRESULT GetGITPtr(IGlobalInterfaceTable **git);
    virtual HRESULT AddCommonRGSReplacements(RegistryScript *registrar) = 0;

    HRESULT AddTermFunc(void (*func)(DWORD_PTR), DWORD_PTR data);
    // Runs the termination callbacks (newest first) and releases the global interface table.
    void Term();

    // The module object of this binary; objects lock it for their lifetime.
    static ComModule *current();
    bool initialized() const { return m_initialized; }

    // Per-user registration writes what the scripts place under HKCR below HKCU\Software\Classes.
    static void setPerUserRegistration(bool perUser);
    static bool perUserRegistration();

    // Runs a registration script with the common replacements, "MODULE" and the extra ones.
    HRESULT UpdateRegistryFromScript(LPCOLESTR script, bool doRegister,
                                     const std::vector<std::pair<std::u16string, std::u16string>> &extra = {});
    // The library file's full path, as "MODULE" gives it.
    std::u16string modulePath() const;
    void setModuleHandle(HMODULE module) { m_module = module; }
    HMODULE moduleHandle() const { return m_module; }

protected:
    std::mutex m_criticalSection;
    bool m_initialized = false;

private:
    std::atomic<LONG> m_lockCount{0};
    IGlobalInterfaceTable *m_git = nullptr;
    std::vector<std::pair<void (*)(DWORD_PTR), DWORD_PTR>> m_termFuncs;
    HMODULE m_module = nullptr;
};
