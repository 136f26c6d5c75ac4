#include "SampleConverter.h"

#include "AvErrorText.h"
#include "CaptureLog.h"

#include <cmath>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

int SampleConverter::inputFormat(const WaveFormat &f)
{
    auto byBits = [](int bits) {
        if (bits == 16)
            return AV_SAMPLE_FMT_S16;
        if (bits == 32)
            return AV_SAMPLE_FMT_S32;
        return AV_SAMPLE_FMT_NONE;
    };
    switch (f.formatTag) {
    case WaveFormat::IeeeFloat:
        return AV_SAMPLE_FMT_FLT;
    case WaveFormat::Pcm:
        return byBits(f.bitsPerSample);
    case WaveFormat::Extensible:
        if (f.subFormat == WaveFormat::SubIeeeFloat)
            return AV_SAMPLE_FMT_FLT;
        if (f.subFormat == WaveFormat::SubPcm)
            return byBits(f.bitsPerSample);
        return AV_SAMPLE_FMT_NONE;
    case WaveFormat::ALaw:
    case WaveFormat::MuLaw:
        return AV_SAMPLE_FMT_U8;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

void SampleConverter::appendConverted(OutputStream *path, const uint8_t *data, int frames)
{
    const int capacity = swr_get_out_samples(path->resampler.get(), frames) + 32;
    if (capacity <= 0)
        return;
    uint8_t **out = nullptr;
    if (av_samples_alloc_array_and_samples(&out, nullptr, 2, capacity, AV_SAMPLE_FMT_FLTP, 0) < 0)
        return;
    const uint8_t *in[1] = {data};
    const int n = swr_convert(path->resampler.get(), out, capacity, data ? in : nullptr, data ? frames : 0);
    if (n < 0)
        CaptureLog::add(QStringLiteral("CaptureManager::getAudioFrame swr_convert <= 0...: ") + avErrorText(n));
    else if (n > 0)
        av_audio_fifo_write(path->fifo.get(), reinterpret_cast<void **>(out), n);
    av_freep(&out[0]);
    av_freep(&out);
}

void SampleConverter::appendSilence(OutputStream *path, qint64 samples)
{
    const int chunk = 4096;
    uint8_t **zeros = nullptr;
    if (samples <= 0 || av_samples_alloc_array_and_samples(&zeros, nullptr, 2, chunk, AV_SAMPLE_FMT_FLTP, 0) < 0)
        return;
    av_samples_set_silence(zeros, 0, chunk, 2, AV_SAMPLE_FMT_FLTP);
    for (qint64 left = samples; left > 0; left -= chunk)
        av_audio_fifo_write(path->fifo.get(), reinterpret_cast<void **>(zeros), int(qMin<qint64>(chunk, left)));
    av_freep(&zeros[0]);
    av_freep(&zeros);
}

void SampleConverter::appendPacket(OutputStream *path, const QByteArray &packet, qint64 capturedAt,
                                   const TakeClock &clock)
{
    const int blockAlign = path->inputFormat.blockAlign;
    const int rate = path->inputFormat.samplesPerSec;
    const QByteArray bytes = path->leftover.isEmpty() ? packet : path->leftover + packet;
    const int frames = bytes.size() / blockAlign;
    path->leftover = bytes.mid(frames * blockAlign);
    if (frames <= 0)
        return;
    const double due = clock.wallPosition(capturedAt);
    const qint64 off = std::llround(due) - path->placedSamples();
    const qint64 slack = qint64(kSlackMs) * TakeClock::kSampleRate / 1000;
    const qint64 far = qint64(kFarMs) * TakeClock::kSampleRate / 1000;
    const int side = off > slack ? 1 : off < -slack ? -1 : 0;
    // The first sound goes exactly to its place; a move goes on until the sound is there.
    const bool move =
        !path->started || path->moving ? off != 0 : side != 0 && (qAbs(off) > far || side == path->offSide);
    path->offSide = move ? 0 : side;
    if (move && path->started && !path->moving)
        ++path->moves;
    qint64 skip = 0;
    if (move && off > 0) {
        appendSilence(path, off);
        path->silence += off;
    } else if (move) {
        skip = std::llround(double(-off) * rate / TakeClock::kSampleRate);
        if (skip >= frames) {
            path->moving = path->started;
            return;
        }
    }
    path->moving = false;
    path->started = true;
    appendConverted(path, reinterpret_cast<const uint8_t *>(bytes.constData()) + skip * blockAlign, int(frames - skip));
    path->framesTaken += frames - skip;
}
