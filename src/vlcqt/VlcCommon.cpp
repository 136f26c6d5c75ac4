#include "VlcCommon.h"

#include <QDir>
#include <QFileInfo>

bool VlcCommon::setPluginPath(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return false;
    // libvlc reads the variable when its first instance is made.
    return qputenv("VLC_PLUGIN_PATH", QDir(path).absolutePath().toLocal8Bit());
}
