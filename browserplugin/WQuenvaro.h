#pragma once

#include "CProxy_IWQuenvaroEvents.h"
#include "ComObject.h"
#include "IRunEventCallback.h"
#include "IWQuenvaro.h"

class CHzRunWndEx;

// The control behind the coclass WQuenvaro: the script methods Run and Run2 hand the page's arguments
// to its run window, whose reports become OnRunState events on the connection point. Apartment
// threaded: everything runs on the creating thread.
class CWQuenvaro
    : public ComObjectRoot
    , public IWQuenvaro
    , public ISupportErrorInfo
    , public IConnectionPointContainer
    , public IObjectSafety
    , public CProxy_IWQuenvaroEvents
    , public IProvideClassInfo2
    , public IRunEventCallback
{
public:
    HRESULT FinalConstruct();
    void FinalRelease();

    IUnknown *identity() { return static_cast<IWQuenvaro *>(this); }
    IUnknown *interfaceFor(REFIID riid);

    static HRESULT UpdateRegistry(bool doRegister);

    // IDispatch
    HRESULT GetTypeInfoCount(UINT *pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params, VARIANT *result,
                   EXCEPINFO *excepInfo, UINT *argErr) override;
    // IWQuenvaro
    HRESULT Run(BSTR strGroupName, BSTR strProductName, BSTR strCmdLine) override;
    HRESULT Run2(BSTR strDownloadUrl, BSTR strGroupName, BSTR strProductName, BSTR strCmdLine) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) override;
    // IObjectSafety
    HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD *supported, DWORD *enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;
    // IProvideClassInfo2
    HRESULT GetClassInfo(ITypeInfo **ppTI) override;
    HRESULT GetGUID(DWORD guidKind, GUID *guid) override;
    // IRunEventCallback
    void OnRunState(int nState, int nProgress) override;

protected:
    IConnectionPointContainer *container() override { return this; }

private:
    CHzRunWndEx *m_runWnd = nullptr;
    DWORD m_safety = 0;
};
