#include "AudioWriter.h"

#include "AvErrorText.h"
#include "CaptureAudio.h"
#include "CaptureEncoder.h"
#include "CaptureLog.h"
#include "SampleConverter.h"
#include "TakeClock.h"
#include "VideoWriter.h"

#include <QThread>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
}

namespace {
// At most this much silence brings the sound's end to the pictures' (44,100 Hz samples).
const qint64 kMaxEndSilence = 5 * 44100;
} // namespace

AudioWriter::AudioWriter(CaptureEncoder *encoder, CaptureAudio *microphone, CaptureAudio *speakers,
                         const VideoWriter *pictures, std::function<const TakeClock &()> timeline,
                         const std::atomic<bool> *stopRequested)
    : m_encoder(encoder)
    , m_micSource(microphone)
    , m_speakerSource(speakers)
    , m_pictures(pictures)
    , m_timeline(std::move(timeline))
    , m_stopRequested(stopRequested)
{}

void AudioWriter::reset(bool microphone, bool speakers)
{
    m_mic = OutputStream();
    m_speaker = OutputStream();
    m_mixer.reset();
    m_micOn = microphone;
    m_speakerOn = speakers;
    m_active = false;
    m_outPts = 0;
}

bool AudioWriter::setUpMix()
{
    if (!m_micSource->getWaveFormat().isValid() || !m_speakerSource->getWaveFormat().isValid()) {
        CaptureLog::add(QStringLiteral("AudioWriter: no format of a source for the mix"));
        return false;
    }
    if (!m_mixer.init("[in0][in1]amix=inputs=2[out]", m_encoder->audioFrameSize()))
        return false;
    m_speaker.mixInput = m_mixer.speakerInput();
    m_mic.mixInput = m_mixer.micInput();
    return true;
}

qint64 AudioWriter::reachedSamples() const
{
    return m_speakerOn ? m_speaker.nextPts : m_mic.nextPts;
}

bool AudioWriter::finished(const OutputStream &path)
{
    return path.inputEnded && (!path.fifo || av_audio_fifo_size(path.fifo.get()) == 0);
}

bool AudioWriter::pending() const
{
    return m_active && ((m_micOn && !finished(m_mic)) || (m_speakerOn && !finished(m_speaker)));
}

bool AudioWriter::ready() const
{
    const int frameSize = m_encoder->audioFrameSize();
    auto ready = [frameSize](const OutputStream &path, const CaptureAudio *source) {
        return path.inputEnded || (path.fifo && av_audio_fifo_size(path.fifo.get()) >= frameSize) ||
               source->packetCount() > 0;
    };
    return (!m_micOn || ready(m_mic, m_micSource)) && (!m_speakerOn || ready(m_speaker, m_speakerSource));
}

AvFramePtr AudioWriter::takeFrame(OutputStream *path, CaptureAudio *source)
{
    const int frameSize = m_encoder->audioFrameSize();
    while (av_audio_fifo_size(path->fifo.get()) < frameSize && !path->inputEnded) {
        const AudioPacket packet = source->takePacket();
        if (packet.isEmpty()) {
            if (*m_stopRequested) {
                // The source has ended: the resampler's tail joins the last frame. Pictures
                // that went on while the sound was still on its way (a late device) are not
                // left without sound: silence fills up to their end, however short the gap
                // (the sound ends with the last picture, not up to a frame before it).
                SampleConverter::appendConverted(path, nullptr, 0);
                const qint64 have = path->nextPts + av_audio_fifo_size(path->fifo.get());
                const qint64 missing = m_pictures->reachedSamples() - have;
                if (missing > 0)
                    SampleConverter::appendSilence(path, qMin(missing, kMaxEndSilence));
                path->inputEnded = true;
                break;
            }
            // The rest of the frame is not there yet (a sound server that stands still): the
            // pictures go on meanwhile, the frame is finished when the sound comes.
            if (m_pictures->picturesGoOn())
                break;
            QThread::msleep(10);
            continue;
        }
        SampleConverter::appendPacket(path, packet.bytes, packet.msecsSinceEpoch, m_timeline());
    }
    const int available = av_audio_fifo_size(path->fifo.get());
    if (available == 0 || (available < frameSize && !path->inputEnded))
        return nullptr;
    AvFramePtr frame = std::move(path->frame);
    path->frame = CaptureEncoder::allocAudioFrame(frame->format, frame->sample_rate, frameSize);
    // The last frame of a recording may be short.
    frame->nb_samples = qMin(available, frameSize);
    av_audio_fifo_read(path->fifo.get(), reinterpret_cast<void **>(frame->data), frame->nb_samples);
    frame->pts = path->nextPts;
    path->nextPts += frame->nb_samples;
    return frame;
}

bool AudioWriter::encode(AVFrame *frame)
{
    frame->pts = m_outPts;
    m_outPts += frame->nb_samples;
    return m_encoder->encode(m_micOn ? &m_mic : &m_speaker, frame);
}

void AudioWriter::writeFrame()
{
    const bool mixing = m_mixer.isActive();
    OutputStream *encoderPath = m_micOn ? &m_mic : &m_speaker;
    const bool done = (!m_micOn || finished(m_mic)) && (!m_speakerOn || finished(m_speaker));
    if (done && (!mixing || (m_mic.mixEnded && m_speaker.mixEnded))) {
        // Both paths are done: what the mix still holds, then the encoder's flush.
        AvFramePtr mixed(av_frame_alloc());
        while (mixing && av_buffersink_get_frame(m_mixer.output(), mixed.get()) >= 0) {
            encode(mixed.get());
            av_frame_unref(mixed.get());
        }
        mixed.reset();
        m_encoder->encode(encoderPath, nullptr);
        return;
    }
    AvFramePtr micFrame = (m_micOn && !finished(m_mic)) ? takeFrame(&m_mic, m_micSource) : nullptr;
    AvFramePtr speakerFrame = (m_speakerOn && !finished(m_speaker)) ? takeFrame(&m_speaker, m_speakerSource) : nullptr;
    if (!mixing) {
        if (micFrame || speakerFrame)
            encode(micFrame ? micFrame.get() : speakerFrame.get());
        return;
    }
    int ret = 0;
    if (micFrame && (ret = av_buffersrc_add_frame(m_mic.mixInput, micFrame.get())) < 0)
        CaptureLog::add(QStringLiteral("AudioWriter: the microphone's frame not mixed: ") + avErrorText(ret));
    if (speakerFrame && (ret = av_buffersrc_add_frame(m_speaker.mixInput, speakerFrame.get())) < 0)
        CaptureLog::add(QStringLiteral("AudioWriter: the speakers' frame not mixed: ") + avErrorText(ret));
    // A path that has ended leaves the mix; the other goes on alone.
    for (OutputStream *path : {&m_mic, &m_speaker}) {
        if (!path->mixEnded && finished(*path)) {
            if ((ret = av_buffersrc_add_frame(path->mixInput, nullptr)) < 0)
                CaptureLog::add(QStringLiteral("AudioWriter: the end not sent to the mix: ") + avErrorText(ret));
            path->mixEnded = true;
        }
    }
    AvFramePtr mixed(av_frame_alloc());
    while (av_buffersink_get_frame(m_mixer.output(), mixed.get()) >= 0) {
        const bool ok = encode(mixed.get());
        av_frame_unref(mixed.get());
        if (!ok && m_encoder->failed())
            break;
    }
}
