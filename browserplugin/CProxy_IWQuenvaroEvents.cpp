#include "CProxy_IWQuenvaroEvents.h"

#include "QuenvaroIds.h"

CProxy_IWQuenvaroEvents::CProxy_IWQuenvaroEvents()
    : m_point(this)
{}

HRESULT CProxy_IWQuenvaroEvents::Point::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint)
        return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint *>(this);
    AddRef();
    return S_OK;
}

ULONG CProxy_IWQuenvaroEvents::Point::AddRef()
{
    return m_owner->container()->AddRef();
}

ULONG CProxy_IWQuenvaroEvents::Point::Release()
{
    return m_owner->container()->Release();
}

HRESULT CProxy_IWQuenvaroEvents::Point::GetConnectionInterface(IID *piid)
{
    if (!piid)
        return E_POINTER;
    *piid = DIID__IWQuenvaroEvents;
    return S_OK;
}

HRESULT CProxy_IWQuenvaroEvents::Point::GetConnectionPointContainer(IConnectionPointContainer **ppCPC)
{
    if (!ppCPC)
        return E_POINTER;
    *ppCPC = m_owner->container();
    (*ppCPC)->AddRef();
    return S_OK;
}

HRESULT CProxy_IWQuenvaroEvents::Point::Advise(IUnknown *sink, DWORD *cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    IDispatch *dispatch = nullptr;
    if (FAILED(sink->QueryInterface(DIID__IWQuenvaroEvents, reinterpret_cast<void **>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_owner->m_nextCookie++;
    m_owner->m_connections.push_back({*cookie, dispatch});
    return S_OK;
}

HRESULT CProxy_IWQuenvaroEvents::Point::Unadvise(DWORD cookie)
{
    std::vector<Connection> &connections = m_owner->m_connections;
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (it->cookie == cookie) {
            IDispatch *sink = it->sink;
            connections.erase(it);
            sink->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT CProxy_IWQuenvaroEvents::Point::EnumConnections(IEnumConnections **ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

void CProxy_IWQuenvaroEvents::UnadviseAll()
{
    std::vector<Connection> connections;
    connections.swap(m_connections);
    for (const Connection &connection : connections)
        connection.sink->Release();
}

HRESULT CProxy_IWQuenvaroEvents::Fire_OnRunState(LONG nState, LONG nProgress)
{
    // A copy with references held: a sink may unadvise (or advise) while it is called.
    std::vector<IDispatch *> sinks;
    for (const Connection &connection : m_connections) {
        connection.sink->AddRef();
        sinks.push_back(connection.sink);
    }
    HRESULT hr = S_OK;
    for (IDispatch *sink : sinks) {
        VARIANTARG args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_I4;
        args[0].lVal = nProgress;
        args[1].vt = VT_I4;
        args[1].lVal = nState;
        DISPPARAMS params = {args, nullptr, 2, 0};
        VARIANT result;
        VariantInit(&result);
        hr = sink->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        VariantClear(&result);
        sink->Release();
    }
    return hr;
}
