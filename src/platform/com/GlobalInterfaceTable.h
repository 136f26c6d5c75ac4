#pragma once

#include "ComInterfaces.h"

#include <atomic>
#include <map>
#include <mutex>

// The process's table of interfaces by cookie. One process is one apartment here, so a registered
// pointer is handed out again as it is (queried for the asked interface).
class GlobalInterfaceTable final : public IGlobalInterfaceTable
{
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT RegisterInterfaceInGlobal(IUnknown *unk, REFIID riid, DWORD *cookie) override;
    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override;
    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void **ppv) override;

private:
    ~GlobalInterfaceTable();

    std::atomic<ULONG> m_refs{1};
    std::mutex m_mutex;
    std::map<DWORD, IUnknown *> m_entries;
    DWORD m_nextCookie = 0x100;
};

#define CLSCTX_INPROC_SERVER 0x1
// Knows the one class of the system that exists here, CLSID_StdGlobalInterfaceTable;
// REGDB_E_CLASSNOTREG for every other class.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID riid, void **ppv);
