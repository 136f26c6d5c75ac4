#pragma once

#include "ComObject.h"

// The control behind the coclass WQuenvaro. Its script interface, events and window come with the
// run window; so far it is created by the class factory, holds its module lock, and opens the log.
class CWQuenvaro
    : public ComObjectRoot
    , public IUnknown
{
public:
    HRESULT FinalConstruct();
    void FinalRelease();

    IUnknown *identity() { return static_cast<IUnknown *>(this); }
    IUnknown *interfaceFor(REFIID riid);

    static HRESULT UpdateRegistry(bool doRegister);
};
