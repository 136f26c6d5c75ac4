#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// Live-stream settings of one device channel.
struct LiveInitParam
{
    QString channelName;     // "ChannelName"
    int uniqueName = 0;      // "UniqueName", decimal text
    QString liveName;        // "LiveName"
    bool liveEnable = false; // "LiveEnable", "true" / "false"
    QString liveBitrate;     // "LiveBitrate"
    QString liveFps;         // "LiveFps"
    QString liveVr;          // "LiveVr"
    QString liveServerIp;    // "LiveServerIp"
    QString liveServerPort;  // "LiveServerPort"
    QString liveFormat;      // "LiveFormat"
};

Q_DECLARE_METATYPE(LiveInitParam)
Q_DECLARE_METATYPE(QList<LiveInitParam>)
