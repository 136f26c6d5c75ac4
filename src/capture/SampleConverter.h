#pragma once

#include "OutputStream.h"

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
};
