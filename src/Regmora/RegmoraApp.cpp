#include "RegmoraApp.h"

#include "ModulePath.h"
#include "ScreenSourceRegistration.h"

#include <QString>

#include <climits>

CRegmoraApp theApp;

bool CRegmoraApp::InitInstance()
{
    // The program's own full path; a path that does not fit is refused, never cut.
    char16_t path[PATH_MAX];
    const DWORD length = GetModuleFileNameW(nullptr, path, PATH_MAX);
    if (length == 0)
        return false;
    const QString program = QString::fromUtf16(path, int(length));
    const QString folder = program.left(program.lastIndexOf(QLatin1Char('/')));
    if (folder.isEmpty())
        return false;
    const QString module = folder + QStringLiteral("/screen-capture-recorder.dll");
    if (!ScreenSourceRegistration::registerSource(module).isEmpty())
        m_exitCode = 0;
    return false;
}
