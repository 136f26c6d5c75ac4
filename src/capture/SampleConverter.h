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
    // Sound within this much of its capture time stays where it is (the capture times jitter);
    // farther off it moves there: at once beyond kFarMs, else when a second packet in a row
    // lies off to the same side.
    static const int kSlackMs = 20;
    static const int kFarMs = 100;
    // Converts a packet of device bytes, its first frame captured at capturedAt, into the
    // path's FIFO at the place of its capture time on the take's timeline: what was captured
    // before time 0 or overlaps sound already placed is left out, silence fills the time
    // before sound captured later than the path has reached (a late start, a stall, lost
    // packets).
    static void appendPacket(OutputStream *path, const QByteArray &bytes, qint64 capturedAt, const TakeClock &clock);
};
