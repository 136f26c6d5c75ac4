#include "BrowserSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

bool BrowserSandbox::switchOffForRoot()
{
    if (::geteuid() != 0)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArray("1"));
    return true;
}
