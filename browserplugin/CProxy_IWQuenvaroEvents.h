#pragma once

#include "ComInterfaces.h"

#include <vector>

// The control's one connection point, for _IWQuenvaroEvents: sinks (IDispatch) in order of their
// Advise, fired in that order. Its reference counting is the control's.
class CProxy_IWQuenvaroEvents : public IConnectionPoint
{
public:
    HRESULT GetConnectionInterface(IID *piid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) override;
    HRESULT Advise(IUnknown *sink, DWORD *cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections **ppEnum) override;

    // Invokes OnRunState (dispid 1) on every sink; the last sink's result, S_OK without sinks.
    HRESULT Fire_OnRunState(LONG nState, LONG nProgress);

protected:
    virtual IConnectionPointContainer *container() = 0;
    void UnadviseAll();

private:
    struct Connection
    {
        DWORD cookie;
        IDispatch *sink;
    };
    std::vector<Connection> m_connections;
    DWORD m_nextCookie = 1;
};
