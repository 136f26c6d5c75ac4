#include "GlobalInterfaceTable.h"

#include <new>

GlobalInterfaceTable::~GlobalInterfaceTable()
{
    for (auto &entry : m_entries)
        entry.second->Release();
}

HRESULT GlobalInterfaceTable::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IGlobalInterfaceTable)
        return E_NOINTERFACE;
    *ppv = static_cast<IGlobalInterfaceTable *>(this);
    AddRef();
    return S_OK;
}

ULONG GlobalInterfaceTable::AddRef()
{
    return ++m_refs;
}

ULONG GlobalInterfaceTable::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT GlobalInterfaceTable::RegisterInterfaceInGlobal(IUnknown *unk, REFIID riid, DWORD *cookie)
{
    if (!unk || !cookie)
        return E_INVALIDARG;
    IUnknown *held = nullptr;
    const HRESULT hr = unk->QueryInterface(riid, reinterpret_cast<void **>(&held));
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> guard(m_mutex);
    *cookie = m_nextCookie++;
    m_entries[*cookie] = held;
    return S_OK;
}

HRESULT GlobalInterfaceTable::RevokeInterfaceFromGlobal(DWORD cookie)
{
    IUnknown *held = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_entries.find(cookie);
        if (it == m_entries.end())
            return E_INVALIDARG;
        held = it->second;
        m_entries.erase(it);
    }
    held->Release();
    return S_OK;
}

HRESULT GlobalInterfaceTable::GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_entries.find(cookie);
    if (it == m_entries.end())
        return E_INVALIDARG;
    return it->second->QueryInterface(riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_StdGlobalInterfaceTable)
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto *table = new (std::nothrow) GlobalInterfaceTable;
    if (!table)
        return E_OUTOFMEMORY;
    const HRESULT hr = table->QueryInterface(riid, ppv);
    table->Release();
    return hr;
}
