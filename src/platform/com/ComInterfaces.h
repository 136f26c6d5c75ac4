#pragma once

// The COM interfaces of the layer, in the Windows slot order. Interfaces have no virtual
// destructor: objects are freed by their own Release.
#include "Guid.h"
#include "Variant.h"

struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
typedef IUnknown *LPUNKNOWN;

// Minimal form: no type information exists on this platform, so no member is offered.
struct ITypeInfo : public IUnknown
{};

struct IDispatch : public IUnknown
{
    virtual HRESULT GetTypeInfoCount(UINT *pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params, VARIANT *result,
                           EXCEPINFO *excepInfo, UINT *argErr) = 0;
};

struct IClassFactory : public IUnknown
{
    virtual HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IConnectionPointContainer;

struct CONNECTDATA
{
    IUnknown *pUnk;
    DWORD dwCookie;
};

struct IEnumConnections : public IUnknown
{
    virtual HRESULT Next(ULONG count, CONNECTDATA *data, ULONG *fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections **ppEnum) = 0;
};

struct IConnectionPoint : public IUnknown
{
    virtual HRESULT GetConnectionInterface(IID *piid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) = 0;
    virtual HRESULT Advise(IUnknown *sink, DWORD *cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections **ppEnum) = 0;
};

struct IEnumConnectionPoints : public IUnknown
{
    virtual HRESULT Next(ULONG count, IConnectionPoint **points, ULONG *fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints **ppEnum) = 0;
};

struct IConnectionPointContainer : public IUnknown
{
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) = 0;
};

#define INTERFACESAFE_FOR_UNTRUSTED_CALLER 0x00000001
#define INTERFACESAFE_FOR_UNTRUSTED_DATA 0x00000002

struct IObjectSafety : public IUnknown
{
    virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD *supported, DWORD *enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;
};

struct ISupportErrorInfo : public IUnknown
{
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

#define GUIDKIND_DEFAULT_SOURCE_DISP_IID 1

struct IProvideClassInfo : public IUnknown
{
    virtual HRESULT GetClassInfo(ITypeInfo **ppTI) = 0;
};

struct IProvideClassInfo2 : public IProvideClassInfo
{
    virtual HRESULT GetGUID(DWORD guidKind, GUID *guid) = 0;
};

struct ISequentialStream : public IUnknown
{
    virtual HRESULT Read(void *data, ULONG size, ULONG *read) = 0;
    virtual HRESULT Write(const void *data, ULONG size, ULONG *written) = 0;
};

// Minimal form: the sequential part only (persistence reads and writes in order).
struct IStream : public ISequentialStream
{};

struct IPersist : public IUnknown
{
    virtual HRESULT GetClassID(CLSID *clsid) = 0;
};

struct ULARGE_INTEGER
{
    uint64_t QuadPart;
};

struct IPersistStreamInit : public IPersist
{
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream *stream) = 0;
    virtual HRESULT Save(IStream *stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER *size) = 0;
    virtual HRESULT InitNew() = 0;
};

struct IGlobalInterfaceTable : public IUnknown
{
    virtual HRESULT RegisterInterfaceInGlobal(IUnknown *unk, REFIID riid, DWORD *cookie) = 0;
    virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
    virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void **ppv) = 0;
};

extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_IClassFactory;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IEnumConnections;
extern const IID IID_IEnumConnectionPoints;
extern const IID IID_IObjectSafety;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IProvideClassInfo2;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IPersist;
extern const IID IID_IPersistStreamInit;
extern const IID IID_IGlobalInterfaceTable;
extern const CLSID CLSID_StdGlobalInterfaceTable;
extern const CLSID CLSID_PSDispatch;
extern const CLSID CLSID_PSOAInterface;

// Interfaces of windowed controls that have no counterpart here: only their identities exist, so that a
// control can answer E_NOINTERFACE for them.
extern const IID IID_IViewObject;
extern const IID IID_IViewObject2;
extern const IID IID_IViewObjectEx;
extern const IID IID_IOleWindow;
extern const IID IID_IOleInPlaceObject;
extern const IID IID_IOleInPlaceObjectWindowless;
extern const IID IID_IOleInPlaceActiveObject;
extern const IID IID_IOleControl;
extern const IID IID_IOleObject;
extern const IID IID_ISpecifyPropertyPages;
extern const IID IID_IQuickActivate;
extern const IID IID_IPersistStorage;
extern const IID IID_IDataObject;
