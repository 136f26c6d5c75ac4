#pragma once

#include <QString>

// Process-wide settings of the media-player layer.
class VlcCommon
{
public:
    // Points libvlc at a plugin folder; ignored when the folder does not exist,
    // so that the system's plugins are used.
    static bool setPluginPath(const QString &path);
};
