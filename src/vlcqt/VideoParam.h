#pragma once

#include "PacketQueue.h"
#include "VlcFrameSlot.h"

#include <QString>

#include <atomic>

struct AVFormatContext;
struct AVCodecContext;

// State shared by one stream's demultiplexer and video decoder (and the player that
// started them). Owned through shared pointers: whichever ends last frees it.
class VideoParam
{
public:
    VideoParam(const QString &url, bool live);
    ~VideoParam();
    VideoParam(const VideoParam &) = delete;
    VideoParam &operator=(const VideoParam &) = delete;

    // FFmpeg's interrupt callback: blocking network calls give up once stop is set.
    static int interrupted(void *param);

    const QString url;
    const bool live;

    // Written by the demultiplexer before it starts the decoder, read-only afterwards.
    AVFormatContext *formatContext = nullptr;
    AVCodecContext *videoContext = nullptr;
    int videoIndex = -1;
    int timeBaseNum = 0; // of the video stream
    int timeBaseDen = 1;

    // Wall-clock time (us since the epoch) of time stamp 0, from the sender's RTCP reports;
    // 0 until one arrived.
    std::atomic<qint64> sourceEpochUs{0};

    std::atomic<bool> stop{false};      // everything ends
    std::atomic<bool> stopVideo{false}; // the decoder ends
    std::atomic<bool> endOfFile{false};
    std::atomic<int> outputWidth{0}; // 0: the source size
    std::atomic<int> outputHeight{0};

    PacketQueue videoPackets{240};
    VlcFrameSlot frames;
};
