#include "VlcCommon.h"

#include <QDir>
#include <QFileInfo>

QStringList VlcCommon::args()
{
    // Pictures come through memory callbacks: libVLC needs no X connection of its own (its X
    // modules would share the program's display with Qt's).
    return {QStringLiteral("--intf=dummy"),       QStringLiteral("--no-media-library"),
            QStringLiteral("--no-stats"),         QStringLiteral("--no-osd"),
            QStringLiteral("--no-loop"),          QStringLiteral("--no-video-title-show"),
            QStringLiteral("--drop-late-frames"), QStringLiteral("--no-xlib")};
}

bool VlcCommon::setPluginPath(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return false;
    // libvlc reads the variable when its first instance is made.
    return qputenv("VLC_PLUGIN_PATH", QDir(path).absolutePath().toLocal8Bit());
}
