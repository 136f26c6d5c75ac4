#pragma once

#include "Guid.h"

extern const CLSID CLSID_WQuenvaro;
extern const IID IID_IWQuenvaro;
extern const IID DIID__IWQuenvaroEvents;
extern const GUID LIBID_QuenvaroLib;
// The proxy/stub class has the identity of the interface it marshals.
#define CLSID_QuenvaroPSFactory IID_IWQuenvaro

#define QUENVARO_APPID u"{AB35835D-DC35-445D-810F-A41452EF6411}"
