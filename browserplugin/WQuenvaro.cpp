#include "WQuenvaro.h"

#include "DebugLog.h"
#include "QuenvaroScripts.h"

#include <string>

// RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST
static const DWORD kOleMisc = 0x1 | 0x10 | 0x80 | 0x100 | 0x20000;

HRESULT CWQuenvaro::FinalConstruct()
{
    DebugLog::InitLogFolder();
    DebugLog::WriteLog(u"插件初始化成功");
    return S_OK;
}

void CWQuenvaro::FinalRelease() {}

IUnknown *CWQuenvaro::interfaceFor(REFIID riid)
{
    return riid == IID_IUnknown ? identity() : nullptr;
}

HRESULT CWQuenvaro::UpdateRegistry(bool doRegister)
{
    const std::string misc = std::to_string(kOleMisc);
    const std::u16string oleMisc(misc.begin(), misc.end());
    return ComModule::current()->UpdateRegistryFromScript(quenvaroRegistryScript(IDR_WQUENVARO), doRegister,
                                                          {{u"OLEMISC", oleMisc}});
}
