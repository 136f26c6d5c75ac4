#pragma once

#include "ComInterfaces.h"

#include <atomic>

typedef HRESULT (*ComCreatorFunc)(IUnknown *outer, REFIID riid, void **ppv);

// The standard class factory, cached by its module: the module's cache holds the first
// reference, and every further reference holds a module lock.
class ClassFactory final : public IClassFactory
{
public:
    explicit ClassFactory(ComCreatorFunc create);

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override;
    HRESULT LockServer(BOOL lock) override;

private:
    ~ClassFactory() = default;

    ComCreatorFunc m_create;
    std::atomic<LONG> m_refs{0};
};
