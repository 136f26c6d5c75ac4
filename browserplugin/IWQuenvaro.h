#pragma once

#include "ComInterfaces.h"

// The control's dual script interface: Run (dispid 1) and Run2 (dispid 2) after the slots of IDispatch.
struct IWQuenvaro : public IDispatch
{
    virtual HRESULT Run(BSTR strGroupName, BSTR strProductName, BSTR strCmdLine) = 0;
    virtual HRESULT Run2(BSTR strDownloadUrl, BSTR strGroupName, BSTR strProductName, BSTR strCmdLine) = 0;
};
