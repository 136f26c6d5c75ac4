#include "CompositingManager.h"

#include <QX11Info>

bool CompositingManager::isRunning()
{
    if (!QX11Info::isPlatformX11())
        return true;
    // Qt follows the selection's owner as it changes.
    return QX11Info::isCompositingManagerRunning(QX11Info::appScreen());
}
