#pragma once

#include "MediaThread.h"

#include <memory>

class AudioDevice;
class VideoParam;
struct AVFrame;
struct SwrContext;

// Sound decoder of one stream: decodes the queued sound packets, converts them to the
// output format (the source's rate, 2 channels, signed 16-bit) and appends them to the
// sound device, holding back while the device has kMaxBufferedMs waiting.
class DecodeAudioThread : public MediaThread
{
    Q_OBJECT
public:
    static constexpr int kMaxBufferedMs = 300;

    DecodeAudioThread(std::shared_ptr<VideoParam> param, std::shared_ptr<AudioDevice> device,
                      QObject *parent = nullptr);
    ~DecodeAudioThread() override;

protected:
    void run() override;

private:
    bool restartIfSeeked();
    void deliver(AVFrame *frame);

    std::shared_ptr<VideoParam> m_param;
    std::shared_ptr<AudioDevice> m_device;
    SwrContext *m_resampler = nullptr;
    int m_inRate = 0; // what the resampler was made for
    int m_inFormat = -1;
    int m_inChannels = 0;
    int m_serial = 0;
    double m_dropBefore = -1;
    double m_nextPts = 0;
};
