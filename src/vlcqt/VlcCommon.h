#pragma once

#include <QString>
#include <QStringList>

// Process-wide settings of the media-player layer.
class VlcCommon
{
public:
    // The arguments every instance is made with.
    static QStringList args();

    // Points libvlc at a plugin folder; ignored when the folder does not exist,
    // so that the system's plugins are used.
    static bool setPluginPath(const QString &path);
};
