#include "ClassFactory.h"

#include "ComModule.h"

ClassFactory::ClassFactory(ComCreatorFunc create)
    : m_create(create)
{}

HRESULT ClassFactory::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory *>(this);
    AddRef();
    return S_OK;
}

ULONG ClassFactory::AddRef()
{
    const LONG count = ++m_refs;
    if (count == 2) {
        if (ComModule *module = ComModule::current())
            module->Lock();
    }
    return ULONG(count);
}

ULONG ClassFactory::Release()
{
    const LONG count = --m_refs;
    if (count == 0) {
        delete this;
    } else if (count == 1) {
        if (ComModule *module = ComModule::current())
            module->Unlock();
    }
    return ULONG(count);
}

HRESULT ClassFactory::CreateInstance(IUnknown *outer, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    return m_create(outer, riid, ppv);
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
    ComModule *module = ComModule::current();
    if (!module)
        return E_UNEXPECTED;
    if (lock)
        module->Lock();
    else
        module->Unlock();
    return S_OK;
}
