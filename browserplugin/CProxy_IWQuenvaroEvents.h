#pragma once

#include "ComInterfaces.h"

#include <vector>

// The control's one connection point, for _IWQuenvaroEvents: sinks (IDispatch) in order of their
// Advise, fired in that order. The point is an object of its own (QueryInterface answers
// IConnectionPoint and IUnknown with the point itself); its references are the control's.
class CProxy_IWQuenvaroEvents
{
public:
    CProxy_IWQuenvaroEvents();
    virtual ~CProxy_IWQuenvaroEvents() = default;
    CProxy_IWQuenvaroEvents(const CProxy_IWQuenvaroEvents &) = delete;
    CProxy_IWQuenvaroEvents &operator=(const CProxy_IWQuenvaroEvents &) = delete;

    IConnectionPoint *ConnectionPoint() { return &m_point; }

    // Invokes OnRunState (dispid 1) on every sink; the last sink's result, S_OK without sinks.
    HRESULT Fire_OnRunState(LONG nState, LONG nProgress);

protected:
    virtual IConnectionPointContainer *container() = 0;
    void UnadviseAll();

private:
    class Point : public IConnectionPoint
    {
    public:
        explicit Point(CProxy_IWQuenvaroEvents *owner)
            : m_owner(owner)
        {}
        HRESULT QueryInterface(REFIID riid, void **ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetConnectionInterface(IID *piid) override;
        HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) override;
        HRESULT Advise(IUnknown *sink, DWORD *cookie) override;
        HRESULT Unadvise(DWORD cookie) override;
        HRESULT EnumConnections(IEnumConnections **ppEnum) override;

    private:
        CProxy_IWQuenvaroEvents *m_owner;
    };

    struct Connection
    {
        DWORD cookie;
        IDispatch *sink;
    };
    Point m_point;
    std::vector<Connection> m_connections;
    DWORD m_nextCookie = 1;
};
