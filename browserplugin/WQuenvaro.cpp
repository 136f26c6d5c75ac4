#include "WQuenvaro.h"

#include "CHzRunWndEx.h"
#include "DebugLog.h"
#include "QuenvaroIds.h"
#include "QuenvaroScripts.h"
#include "WideString.h"

#include <cstdio>
#include <new>
#include <string>

// RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST
static const DWORD kOleMisc = 0x1 | 0x10 | 0x80 | 0x100 | 0x20000;

#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)

HRESULT CWQuenvaro::FinalConstruct()
{
    m_runWnd = nullptr;
    DebugLog::InitLogFolder();
    DebugLog::WriteLog(u"插件初始化成功");
    return S_OK;
}

void CWQuenvaro::FinalRelease()
{
    if (m_runWnd) {
        m_runWnd->DestroyWindow();
        delete m_runWnd;
        m_runWnd = nullptr;
    }
    UnadviseAll();
}

IUnknown *CWQuenvaro::interfaceFor(REFIID riid)
{
    if (riid == IID_IUnknown || riid == IID_IWQuenvaro || riid == IID_IDispatch)
        return static_cast<IWQuenvaro *>(this);
    if (riid == IID_ISupportErrorInfo)
        return static_cast<ISupportErrorInfo *>(this);
    if (riid == IID_IConnectionPointContainer)
        return static_cast<IConnectionPointContainer *>(this);
    if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
        return static_cast<IProvideClassInfo2 *>(this);
    if (riid == IID_IObjectSafety)
        return static_cast<IObjectSafety *>(this);
    return nullptr;
}

HRESULT CWQuenvaro::UpdateRegistry(bool doRegister)
{
    const std::string misc = std::to_string(kOleMisc);
    const std::u16string oleMisc(misc.begin(), misc.end());
    return ComModule::current()->UpdateRegistryFromScript(quenvaroRegistryScript(IDR_WQUENVARO), doRegister,
                                                          {{u"OLEMISC", oleMisc}});
}

HRESULT CWQuenvaro::GetTypeInfoCount(UINT *pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT CWQuenvaro::GetTypeInfo(UINT, LCID, ITypeInfo **ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CWQuenvaro::GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids)
{
    if (!names || !ids)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (i == 0 && names[0] && lstrcmpiW(names[0], u"Run") == 0)
            ids[0] = 1;
        else if (i == 0 && names[0] && lstrcmpiW(names[0], u"Run2") == 0)
            ids[0] = 2;
        else
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CWQuenvaro::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *,
                           UINT *argErr)
{
    if (id != 1 && id != 2)
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_POINTER;
    if (params->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    const UINT expected = id == 1 ? 3 : 4;
    if (params->cArgs != expected)
        return DISP_E_BADPARAMCOUNT;
    // Arguments come last first; empty and null ones are null strings.
    BSTR args[4] = {};
    for (UINT i = 0; i < expected; ++i) {
        const VARIANTARG &arg = params->rgvarg[expected - 1 - i];
        if (arg.vt == VT_BSTR)
            args[i] = arg.bstrVal;
        else if (arg.vt == (VT_BSTR | VT_BYREF))
            args[i] = arg.pbstrVal ? *arg.pbstrVal : nullptr;
        else if (arg.vt == (VT_VARIANT | VT_BYREF) && arg.pvarVal && arg.pvarVal->vt == VT_BSTR)
            args[i] = arg.pvarVal->bstrVal;
        else if (arg.vt != VT_EMPTY && arg.vt != VT_NULL) {
            if (argErr)
                *argErr = expected - 1 - i;
            return DISP_E_TYPEMISMATCH;
        }
    }
    if (result)
        VariantInit(result);
    return id == 1 ? Run(args[0], args[1], args[2]) : Run2(args[0], args[1], args[2], args[3]);
}

HRESULT CWQuenvaro::Run(BSTR strGroupName, BSTR strProductName, BSTR strCmdLine)
{
    return Run2(nullptr, strGroupName, strProductName, strCmdLine);
}

HRESULT CWQuenvaro::Run2(BSTR strDownloadUrl, BSTR strGroupName, BSTR strProductName, BSTR strCmdLine)
{
    DebugLog::WriteLog(u"RUN2调用成功");
    if (!m_runWnd) {
        m_runWnd = new (std::nothrow) CHzRunWndEx;
        if (!m_runWnd)
            return S_FALSE;
        m_runWnd->SetCallback(this);
        m_runWnd->Create();
        m_runWnd->ShowWindow(true);
    } else {
        if (m_runWnd->IsRunning() || !m_runWnd->IsWindow())
            return S_OK;
        m_runWnd->ShowWindow(true);
    }
    m_runWnd->Start(strDownloadUrl, strGroupName, strProductName, strCmdLine);
    return S_OK;
}

HRESULT CWQuenvaro::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID_IWQuenvaro ? S_OK : S_FALSE;
}

HRESULT CWQuenvaro::EnumConnectionPoints(IEnumConnectionPoints **ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT CWQuenvaro::FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    if (riid != DIID__IWQuenvaroEvents)
        return CONNECT_E_NOCONNECTION;
    *ppCP = ConnectionPoint();
    (*ppCP)->AddRef();
    return S_OK;
}

HRESULT CWQuenvaro::GetInterfaceSafetyOptions(REFIID riid, DWORD *supported, DWORD *enabled)
{
    if (!supported || !enabled)
        return E_POINTER;
    *supported = 0;
    *enabled = 0;
    if (!interfaceFor(riid))
        return E_NOINTERFACE;
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = m_safety;
    return S_OK;
}

HRESULT CWQuenvaro::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled)
{
    if (!interfaceFor(riid))
        return E_NOINTERFACE;
    if (mask & ~DWORD(INTERFACESAFE_FOR_UNTRUSTED_CALLER))
        return E_FAIL;
    m_safety = (mask & enabled) | (~mask & m_safety);
    return S_OK;
}

HRESULT CWQuenvaro::GetClassInfo(ITypeInfo **ppTI)
{
    if (ppTI)
        *ppTI = nullptr;
    return E_NOTIMPL;
}

HRESULT CWQuenvaro::GetGUID(DWORD guidKind, GUID *guid)
{
    if (!guid)
        return E_POINTER;
    if (guidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = DIID__IWQuenvaroEvents;
    return S_OK;
}

void CWQuenvaro::OnRunState(int nState, int nProgress)
{
    char text[64];
    std::snprintf(text, sizeof text, "OnRunState--state:%d,progress:%d", nState, nProgress);
    DebugLog::WriteLog(utf8ToWide(text).c_str());
    Fire_OnRunState(nState, nProgress);
}
