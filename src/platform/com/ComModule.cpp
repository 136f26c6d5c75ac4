#include "ComModule.h"

#include "GlobalInterfaceTable.h"
#include "ModulePath.h"
#include "Registry.h"
#include "RegistryScript.h"
#include "WideString.h"

static ComModule *g_module = nullptr;
static std::atomic<bool> g_perUser{false};

ComModule::ComModule()
{
    g_module = this;
    m_initialized = true;
}

ComModule::~ComModule()
{
    Term();
    if (g_module == this)
        g_module = nullptr;
}

ComModule *ComModule::current()
{
    return g_module;
}

LONG ComModule::Lock()
{
    return ++m_lockCount;
}

LONG ComModule::Unlock()
{
    return --m_lockCount;
}

LONG ComModule::GetLockCount()
{
    return m_lockCount;
}

HRESULT ComModule::GetGITPtr(IGlobalInterfaceTable **git)
{
    if (!git)
        return E_POINTER;
    *git = nullptr;
    std::lock_guard<std::mutex> guard(m_criticalSection);
    if (!m_git) {
        const HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IGlobalInterfaceTable, reinterpret_cast<void **>(&m_git));
        if (FAILED(hr))
            return hr;
    }
    m_git->AddRef();
    *git = m_git;
    return S_OK;
}

HRESULT ComModule::AddTermFunc(void (*func)(DWORD_PTR), DWORD_PTR data)
{
    if (!func)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_criticalSection);
    m_termFuncs.emplace_back(func, data);
    return S_OK;
}

void ComModule::Term()
{
    std::vector<std::pair<void (*)(DWORD_PTR), DWORD_PTR>> funcs;
    IGlobalInterfaceTable *git = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_criticalSection);
        funcs.swap(m_termFuncs);
        std::swap(git, m_git);
    }
    for (auto it = funcs.rbegin(); it != funcs.rend(); ++it)
        it->first(it->second);
    if (git)
        git->Release();
}

void ComModule::setPerUserRegistration(bool perUser)
{
    g_perUser = perUser;
}

bool ComModule::perUserRegistration()
{
    return g_perUser;
}

std::u16string ComModule::modulePath() const
{
    return utf8ToWide(::modulePath(m_module));
}

HRESULT ComModule::UpdateRegistryFromScript(LPCOLESTR script, bool doRegister,
                                            const std::vector<std::pair<std::u16string, std::u16string>> &extra)
{
    RegistryScript registrar;
    HRESULT hr = AddCommonRGSReplacements(&registrar);
    if (FAILED(hr))
        return hr;
    const std::u16string module = modulePath();
    if (module.empty())
        return E_UNEXPECTED;
    registrar.AddReplacement(u"MODULE", module.c_str());
    for (const auto &item : extra)
        registrar.AddReplacement(item.first.c_str(), item.second.c_str());

    HKEY userClasses = nullptr;
    if (perUserRegistration()) {
        const LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                        &userClasses, nullptr);
        if (rc != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(rc);
        RegOverridePredefKey(HKEY_CLASSES_ROOT, userClasses);
    }
    hr = doRegister ? registrar.StringRegister(script) : registrar.StringUnregister(script);
    if (userClasses) {
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(userClasses);
    }
    return hr;
}
