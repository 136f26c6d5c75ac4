#pragma once

// Object wrappers in the manner of the platform's class library: a class T derives from
// ComObjectRoot and its interfaces and says which interface answers an IID (interfaceFor) and
// which pointer is its identity (identity). ComObject<T> is the stand-alone object,
// ComAggObject<T> the aggregated one whose interfaces delegate to the outer object. Both hold one
// module lock from construction to destruction.
#include "ComInterfaces.h"
#include "ComModule.h"

#include <atomic>
#include <cstdint>
#include <new>

class ComObjectRoot
{
public:
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

protected:
    template<class T>
    static HRESULT queryOf(T *object, REFIID riid, void **ppv)
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        IUnknown *found = riid == IID_IUnknown ? object->identity() : object->interfaceFor(riid);
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        *ppv = found;
        return S_OK;
    }

public:
    // The reference count; the creator holds it at one during final construction.
    std::atomic<LONG> m_refs{0};
};

template<class T>
class ComObject final : public T
{
public:
    ComObject()
    {
        if (ComModule *module = ComModule::current())
            module->Lock();
    }
    ~ComObject()
    {
        this->m_refs = -(INT32_MAX / 2);
        this->FinalRelease();
        if (ComModule *module = ComModule::current())
            module->Unlock();
    }
    HRESULT QueryInterface(REFIID riid, void **ppv) override { return ComObjectRoot::queryOf<T>(this, riid, ppv); }
    ULONG AddRef() override { return ULONG(++this->m_refs); }
    ULONG Release() override
    {
        const LONG left = --this->m_refs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
};

template<class T>
class ComContainedObject : public T
{
public:
    explicit ComContainedObject(IUnknown *outer)
        : m_outer(outer)
    {}
    HRESULT QueryInterface(REFIID riid, void **ppv) override { return m_outer->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return m_outer->AddRef(); }
    ULONG Release() override { return m_outer->Release(); }

    // The inner object's own answer, for the aggregate's non-delegating unknown.
    HRESULT innerQueryInterface(REFIID riid, void **ppv)
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        IUnknown *found = this->interfaceFor(riid);
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        *ppv = found;
        return S_OK;
    }

private:
    IUnknown *m_outer;
};

template<class T>
class ComAggObject final : public IUnknown
{
public:
    explicit ComAggObject(IUnknown *outer)
        : m_contained(outer)
    {
        if (ComModule *module = ComModule::current())
            module->Lock();
    }
    ~ComAggObject()
    {
        m_refs = -(INT32_MAX / 2);
        m_contained.FinalRelease();
        if (ComModule *module = ComModule::current())
            module->Unlock();
    }
    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }

    // The non-delegating unknown: IID_IUnknown is this object, everything else the inner one's.
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown *>(this);
            AddRef();
            return S_OK;
        }
        return m_contained.innerQueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return ULONG(++m_refs); }
    ULONG Release() override
    {
        const LONG left = --m_refs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    std::atomic<LONG> m_refs{0};

private:
    ComContainedObject<T> m_contained;
};

// Creates T with or without an outer object: final construction runs with the count held at one,
// then the asked interface is queried; any failure destroys the new object.
template<class T>
struct ComCreator
{
    template<class Wrapper>
    static HRESULT finish(Wrapper *object, REFIID riid, void **ppv)
    {
        object->m_refs = 1;
        HRESULT hr = object->FinalConstruct();
        object->m_refs = 0;
        if (SUCCEEDED(hr))
            hr = object->QueryInterface(riid, ppv);
        if (FAILED(hr))
            delete object;
        return hr;
    }

    static HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **ppv)
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer) {
            // An aggregated object hands out only its non-delegating unknown at creation.
            if (riid != IID_IUnknown)
                return CLASS_E_NOAGGREGATION;
            auto *object = new (std::nothrow) ComAggObject<T>(outer);
            if (!object)
                return E_OUTOFMEMORY;
            return finish(object, riid, ppv);
        }
        auto *object = new (std::nothrow) ComObject<T>;
        if (!object)
            return E_OUTOFMEMORY;
        return finish(object, riid, ppv);
    }
};
