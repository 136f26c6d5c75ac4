#pragma once

#include "OutputStream.h"
#include "TakeClock.h"

#include <cstdint>

// Turns a sound source's device bytes into the encoder's samples.
class SampleConverter
{
public:
    // FFmpeg's sample format for a device format (AV_SAMPLE_FMT_NONE when there is none).
    static int inputFormat(const WaveFormat &format);
    // Converts device frames (null: the resampler's tail) and appends them to the path's FIFO.
    static void appendConverted(OutputStream *path, const uint8_t *data, int frames);
    // Appends samples of silence to the path's FIFO.
    static void appendSilence(OutputStream *path, qint64 samples);
    // Converts a packet of device bytes, its first frame captured at capturedAt, into the
    // path's FIFO. The first sound of a take starts at the clock's time 0: what was captured
    // before it is left out, silence fills the time before sound captured after it. With
    // anchors, the packet anchors the take's clock.
    static void appendPacket(OutputStream *path, const QByteArray &bytes, qint64 capturedAt, TakeClock *clock,
                             bool anchors);
};
