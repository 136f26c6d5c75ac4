#include "CaptureManager.h"

#include "AvErrorText.h"
#include "CaptureAudio.h"
#include "CaptureErrorText.h"
#include "CaptureVideo.h"
#include "Logger.h"
#include "SampleConverter.h"
#include "ScreenGeometry.h"
#include "ThreadEndWait.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

CaptureManager::CaptureManager(QObject *parent)
    : QThread(parent)
{
    m_mic = new CaptureAudio();
    m_speaker = new CaptureAudio();
    m_video = new CaptureVideo();
    connect(m_mic, &CaptureAudio::sig_deviceInvalidated, this, &CaptureManager::sig_deviceInvalidated);
    connect(m_mic, &CaptureAudio::sig_error, this, &CaptureManager::sig_error);
    connect(m_speaker, &CaptureAudio::sig_error, this, &CaptureManager::sig_error);
    connect(m_video, &CaptureVideo::sig_error, this, &CaptureManager::sig_error);
    avdevice_register_all();
    // Quitting while recording finishes the file first.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { stop(); });
}

CaptureManager::~CaptureManager()
{
    stop();
    delete m_mic;
    delete m_speaker;
    delete m_video;
}

bool CaptureManager::start()
{
    // A start while the file of the last recording is being finished records nothing.
    if (m_stopping)
        return false;
    if (QThread::isRunning())
        return true;
    if (!m_prepared) {
        m_sourceFlags = 0;
        m_mic->setType(AudioSourceType::Microphone);
        if (m_mic->open())
            m_sourceFlags |= MicrophoneSource;
        m_speaker->setType(AudioSourceType::Speaker);
        if (m_speaker->open())
            m_sourceFlags |= SpeakerSource;
        const QRect screen = ScreenGeometry::primaryScreenGeometry();
        m_width = screen.width() & ~1;
        m_height = screen.height() & ~1;
        m_video->setSize(m_width, m_height);
        if (m_video->open())
            m_sourceFlags |= VideoSource;
        m_stopRequested = false;
        m_prepared = true;
        m_encoderFailed = false;
    }
    if (m_sourceFlags & MicrophoneSource)
        m_mic->start();
    if (m_sourceFlags & SpeakerSource)
        m_speaker->start();
    if (m_sourceFlags & VideoSource)
        m_video->start();
    QThread::start(QThread::HighestPriority);
    return true;
}

bool CaptureManager::stop()
{
    if (!m_prepared || m_stopping)
        return false;
    m_stopping = true;
    if (m_sourceFlags & VideoSource)
        m_video->stop();
    if (m_sourceFlags & MicrophoneSource)
        m_mic->stop();
    if (m_sourceFlags & SpeakerSource)
        m_speaker->stop();
    m_stopRequested = true;
    ThreadEndWait::wait(this);
    m_prepared = false;
    m_video->releaseBuffers();
    m_stopping = false;
    return true;
}

void CaptureManager::pause(bool paused)
{
    if (!m_running)
        return;
    m_mic->setPaused(paused);
    m_speaker->setPaused(paused);
    m_video->setPaused(paused);
}

bool CaptureManager::waitForSource(CaptureAudio *source)
{
    while (!source->isRunning() && !m_stopRequested)
        msleep(10);
    return source->isRunning();
}

void CaptureManager::run()
{
    m_running = true;
    // The name is taken once: the owner may set the next one while this file is finished.
    m_runFileName = m_fileName;
    m_audioClock = -1;
    m_audioOutPts = 0;
    const QByteArray name = QFile::encodeName(m_runFileName);

    if (!m_encoder.createOutput(name)) {
        Logger::s_add(QStringLiteral("CaptureManager::run avformat_alloc_output_context2 error"));
        emit sig_error(tr("Error starting recording"));
        m_running = false;
        return;
    }

    bool ok = true;
    if (m_encoder.hasVideoCodec()) {
        ok = m_encoder.addVideoStream(&m_videoOutput, m_width, m_height);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run addVideoStream error."));
        m_hasVideo = ok;
    }
    const bool micOn = m_sourceFlags & MicrophoneSource;
    const bool speakerOn = m_sourceFlags & SpeakerSource;
    if (ok && m_encoder.hasAudioCodec() && (micOn || speakerOn)) {
        if (micOn)
            waitForSource(m_mic);
        ok = m_encoder.addAudioStream(&m_micOutput, &m_speakerOutput);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run addAudioStream error."));
        m_hasAudio = ok;
    }
    if (ok && m_hasVideo) {
        ok = m_encoder.openVideo(&m_videoOutput);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run openVideo error"));
    }
    if (ok && m_hasAudio) {
        if (micOn) {
            waitForSource(m_mic);
            ok = m_encoder.openAudio(&m_micOutput, m_mic->getWaveFormat());
            if (!ok)
                Logger::s_add(QStringLiteral("CaptureManager::run openAudio mic error"));
        }
        if (ok && speakerOn) {
            waitForSource(m_speaker);
            ok = m_encoder.openAudio(&m_speakerOutput, m_speaker->getWaveFormat());
            if (!ok)
                Logger::s_add(QStringLiteral("CaptureManager::run openAudio spk error"));
        }
        if (ok && micOn && speakerOn) {
            ok = initFilter("[in0][in1]amix=inputs=2[out]");
            if (!ok)
                Logger::s_add(QStringLiteral("init filter failed."));
        }
    }
    if (ok)
        m_encoder.dumpFormat(name);
    if (ok && m_encoder.writesFile()) {
        ok = m_encoder.openFile(name);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run avio_open error"));
    }
    if (ok) {
        ok = m_encoder.writeHeader();
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run avformat_write_header error"));
    }
    if (!ok) {
        emit sig_error(tr("Error starting recording"));
        closeStreams();
        m_running = false;
        return;
    }

    while (!m_video->isRunning() && !m_stopRequested)
        msleep(10);

    interleave();
    if (m_stopRequested && !m_encoderFailed)
        drain();

    // A file whose end could not be written is not playable: reported, not announced.
    if (!m_encoder.writeTrailer() && !m_encoderFailed) {
        Logger::s_add(QStringLiteral("CaptureManager::run av_write_trailer error"));
        m_encoderFailed = true;
    }
    if (m_encoder.writesFile() && !m_encoder.closeFile() && !m_encoderFailed) {
        Logger::s_add(QStringLiteral("CaptureManager::run avio_close error"));
        m_encoderFailed = true;
    }
    if (m_encoderFailed)
        emit sig_error(captureAbortText());
    else
        emit sig_captureFinished(m_runFileName);

    closeStreams();
    m_running = false;
}

bool CaptureManager::videoFirst() const
{
    if (!m_hasAudio)
        return true;
    if (!m_hasVideo)
        return false;
    const OutputStream &clockPath = (m_sourceFlags & SpeakerSource) ? m_speakerOutput : m_micOutput;
    return av_compare_ts(m_videoOutput.nextPts, AVRational{1, 15}, clockPath.nextPts, AVRational{1, 44100}) < 0;
}

void CaptureManager::interleave()
{
    while (m_hasVideo || m_hasAudio) {
        if (videoFirst())
            writeVideoFrame(false);
        else
            writeAudioFrame();
        if (m_stopRequested || m_encoderFailed)
            break;
    }
}

bool CaptureManager::audioPending() const
{
    if (!m_hasAudio)
        return false;
    return ((m_sourceFlags & MicrophoneSource) && !pathFinished(m_micOutput)) ||
           ((m_sourceFlags & SpeakerSource) && !pathFinished(m_speakerOutput));
}

void CaptureManager::drain()
{
    while (!m_encoderFailed) {
        m_videoOutput.sourceDrained = m_video->frameCount() == 0;
        m_micOutput.sourceDrained = !(m_sourceFlags & MicrophoneSource) || m_mic->packetCount() == 0;
        m_speakerOutput.sourceDrained = !(m_sourceFlags & SpeakerSource) || m_speaker->packetCount() == 0;
        const bool videoLeft = m_hasVideo && !m_videoOutput.encoderDone;
        const bool audioLeft = m_hasAudio && !m_micOutput.encoderDone && !m_speakerOutput.encoderDone;
        if (!videoLeft && !audioLeft)
            break;
        if (videoLeft && audioLeft && audioPending()) {
            // While sound is left the picture keeps pace with it, so both streams end together.
            if (videoFirst())
                writeVideoFrame(true);
            else
                writeAudioFrame();
        } else if (videoLeft && m_hasAudio) {
            // The sound has ended: the picture ends with it.
            if (videoFirst()) {
                writeVideoFrame(true);
            } else {
                m_video->clearFrames();
                m_videoOutput.sourceDrained = true;
                writeVideoFrame(false);
            }
        } else if (videoLeft) {
            writeVideoFrame(false);
        } else {
            writeAudioFrame();
        }
    }
}

bool CaptureManager::encodeAndWrite(OutputStream *path, AVFrame *frame, const char *who)
{
    AVCodecContext *encoder = path->encoder;
    int ret = avcodec_send_frame(encoder, frame);
    const bool flushing = frame == nullptr;
    AvPacketPtr packet(av_packet_alloc());
    bool sent = ret >= 0 || (flushing && ret == AVERROR_EOF);
    auto markDone = [this, path] {
        if (path == &m_videoOutput) {
            path->encoderDone = true;
        } else {
            m_micOutput.encoderDone = true;
            m_speakerOutput.encoderDone = true;
        }
    };
    for (;;) {
        if (!sent && ret != AVERROR(EAGAIN)) {
            if (path == &m_videoOutput && ret == AVERROR_EXTERNAL)
                m_encoderFailed = true;
            // A flush is made once: whatever it ends with, the encoder is done.
            if (flushing)
                markDone();
            qDebug() << who << "avcodec_send_frame error..." << avErrorText(ret) << ret << m_video->isRunning()
                     << m_video->frameCount();
            return false;
        }
        // Every packet the encoder has ready is written.
        int got = 0;
        while ((got = avcodec_receive_packet(encoder, packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, path->stream->time_base);
            packet->stream_index = path->stream->index;
            const int w = av_interleaved_write_frame(m_encoder.output(), packet.get());
            if (w < 0) {
                // The file can no longer be written: the recording ends, reported.
                qDebug() << who << "writeFrame error < 0..." << avErrorText(w);
                Logger::s_add(QStringLiteral("CaptureManager writeFrame error ") + avErrorText(w));
                m_encoderFailed = true;
                return false;
            }
        }
        if (got != AVERROR(EAGAIN) && got != AVERROR_EOF)
            qDebug() << who << "avcodec_receive_packet error..." << avErrorText(got);
        if (got == AVERROR_EOF || (flushing && got != AVERROR(EAGAIN)))
            markDone();
        if (sent)
            break;
        // The encoder had no room: its packets are out now, send again.
        ret = avcodec_send_frame(encoder, frame);
        sent = ret >= 0 || (flushing && ret == AVERROR_EOF);
        if (!sent && ret == AVERROR(EAGAIN))
            ret = AVERROR_BUG; // no progress: give up on this frame
    }
    return true;
}

// The clean-up of a recording, also after a start failure.
void CaptureManager::closeStreams()
{
    m_videoOutput = OutputStream();
    m_micOutput = OutputStream();
    m_speakerOutput = OutputStream();
    m_encoder.close();
    m_mixer.reset();
    m_hasVideo = false;
    m_hasAudio = false;
    m_video->clearFrames();
    m_speaker->clearPackets();
    m_mic->clearPackets();
}

// ---- video side

AVFrame *CaptureManager::getVideoFrame()
{
    const qint64 clock = m_hasAudio ? m_audioClock : -1;
    CapturedFrame captured;
    for (;;) {
        captured = m_video->takeFrame(clock);
        if (!captured.isEmpty())
            break;
        // A stopped source with nothing queued has nothing more to give.
        if (m_stopRequested && m_video->frameCount() == 0)
            return nullptr;
        msleep(20);
        if (m_stopRequested && m_video->frameCount() == 0)
            return nullptr;
    }
    OutputStream &out = m_videoOutput;
    if (captured.bufferIndex < 0 && out.hasFrame) {
        // The repeat picture is the one the frame already holds.
        out.frame->pts = out.nextPts++;
        return out.frame.get();
    }
    AVFrame *frame = nullptr;
    int ret = av_frame_make_writable(out.frame.get());
    if (ret < 0) {
        qDebug() << "CaptureManager::getVideoFrame"
                 << "av_frame_make_writable error..." << avErrorText(ret);
    } else {
        // sws_getCachedContext frees or reuses the context it is given.
        out.scaler.reset(sws_getCachedContext(out.scaler.release(), m_width, m_height,
                                              AVPixelFormat(m_video->pixelFormat()), m_width, m_height,
                                              AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!out.scaler || captured.size < m_width * m_height * 4) {
            qDebug() << "CaptureManager::getVideoFrame"
                     << "sws_getCachedContext error...";
        } else {
            const uint8_t *src[4] = {captured.data, nullptr, nullptr, nullptr};
            const int srcLines[4] = {m_width * 4, 0, 0, 0};
            sws_scale(out.scaler.get(), src, srcLines, 0, m_height, out.frame->data, out.frame->linesize);
            out.frame->pts = out.nextPts++;
            out.hasFrame = true;
            frame = out.frame.get();
        }
    }
    m_video->releaseFrame(captured.bufferIndex);
    return frame;
}

void CaptureManager::writeVideoFrame(bool drainToAudio)
{
    OutputStream &out = m_videoOutput;
    AVFrame *frame = getVideoFrame();
    if (!frame && drainToAudio && out.hasFrame) {
        // The last picture again, until the sound has ended.
        frame = out.frame.get();
        frame->pts = out.nextPts++;
    }
    if (!frame && !out.sourceDrained)
        return;
    encodeAndWrite(&out, frame, "CaptureManager::writeVideoFrame");
}

// ---- audio side

bool CaptureManager::initFilter(const char *description)
{
    if (!m_mic->getWaveFormat().isValid() || !m_speaker->getWaveFormat().isValid()) {
        qDebug() << "CaptureManager::initFilter"
                 << "getWaveFormat return nullptr";
        return false;
    }
    if (!m_mixer.init(description, m_encoder.audioFrameSize()))
        return false;
    m_speakerOutput.mixInput = m_mixer.speakerInput();
    m_micOutput.mixInput = m_mixer.micInput();
    return true;
}

bool CaptureManager::pathFinished(const OutputStream &path) const
{
    return path.inputEnded && (!path.fifo || av_audio_fifo_size(path.fifo.get()) == 0);
}

AvFramePtr CaptureManager::getAudioFrame(OutputStream *path, CaptureAudio *source)
{
    qint64 stamp = -1;
    const int frameSize = m_encoder.audioFrameSize();
    while (av_audio_fifo_size(path->fifo.get()) < frameSize && !path->inputEnded) {
        const AudioPacket packet = source->takePacket();
        if (packet.isEmpty()) {
            if (m_stopRequested) {
                // The source has ended: the resampler's tail joins the last frame.
                SampleConverter::appendConverted(path, nullptr, 0);
                path->inputEnded = true;
                break;
            }
            msleep(10);
            continue;
        }
        stamp = packet.msecsSinceEpoch;
        const int blockAlign = path->inputFormat.blockAlign;
        QByteArray bytes = path->leftover.isEmpty() ? packet.bytes : path->leftover + packet.bytes;
        const int frames = bytes.size() / blockAlign;
        path->leftover = bytes.mid(frames * blockAlign);
        if (frames > 0)
            SampleConverter::appendConverted(path, reinterpret_cast<const uint8_t *>(bytes.constData()), frames);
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
    const bool clockSource = (m_sourceFlags & SpeakerSource) ? source == m_speaker : source == m_mic;
    if (clockSource && stamp != -1 && stamp >= m_audioClock)
        m_audioClock = stamp;
    return frame;
}

bool CaptureManager::encodeAudio(AVFrame *frame)
{
    frame->pts = m_audioOutPts;
    m_audioOutPts += frame->nb_samples;
    OutputStream *path = (m_sourceFlags & MicrophoneSource) ? &m_micOutput : &m_speakerOutput;
    return encodeAndWrite(path, frame, "CaptureManager::writeAudioFrame");
}

bool CaptureManager::writeAudioFrame()
{
    const bool micOn = m_sourceFlags & MicrophoneSource;
    const bool speakerOn = m_sourceFlags & SpeakerSource;
    const bool mixing = m_mixer.isActive();
    OutputStream *encoderPath = micOn ? &m_micOutput : &m_speakerOutput;
    const bool finished = (!micOn || pathFinished(m_micOutput)) && (!speakerOn || pathFinished(m_speakerOutput));
    if (finished && (!mixing || (m_micOutput.mixEnded && m_speakerOutput.mixEnded))) {
        // Both paths are done: what the mix still holds, then the encoder's flush.
        AvFramePtr mixed(av_frame_alloc());
        while (mixing && av_buffersink_get_frame(m_mixer.output(), mixed.get()) >= 0) {
            encodeAudio(mixed.get());
            av_frame_unref(mixed.get());
        }
        mixed.reset();
        encodeAndWrite(encoderPath, nullptr, "CaptureManager::writeAudioFrame");
        return true;
    }
    AvFramePtr micFrame = (micOn && !pathFinished(m_micOutput)) ? getAudioFrame(&m_micOutput, m_mic) : nullptr;
    AvFramePtr speakerFrame =
        (speakerOn && !pathFinished(m_speakerOutput)) ? getAudioFrame(&m_speakerOutput, m_speaker) : nullptr;
    if (mixing) {
        int ret = 0;
        if (micFrame && (ret = av_buffersrc_add_frame(m_micOutput.mixInput, micFrame.get())) < 0)
            qDebug() << "CaptureManager::writeAudioFrame"
                     << "av_buffersrc_add_frame frameMic < 0..." << avErrorText(ret);
        if (speakerFrame && (ret = av_buffersrc_add_frame(m_speakerOutput.mixInput, speakerFrame.get())) < 0)
            qDebug() << "CaptureManager::writeAudioFrame"
                     << "av_buffersrc_add_frame frameSpk < 0..." << avErrorText(ret);
        // A path that has ended leaves the mix; the other goes on alone.
        for (OutputStream *path : {&m_micOutput, &m_speakerOutput}) {
            if (!path->mixEnded && pathFinished(*path)) {
                if ((ret = av_buffersrc_add_frame(path->mixInput, nullptr)) < 0)
                    qDebug() << "CaptureManager::writeAudioFrame"
                             << "av_buffersrc_add_frame end < 0..." << avErrorText(ret);
                path->mixEnded = true;
            }
        }
        AvFramePtr mixed(av_frame_alloc());
        while (av_buffersink_get_frame(m_mixer.output(), mixed.get()) >= 0) {
            const bool ok = encodeAudio(mixed.get());
            av_frame_unref(mixed.get());
            if (!ok && m_encoderFailed)
                break;
        }
    } else if (micFrame || speakerFrame) {
        encodeAudio(micFrame ? micFrame.get() : speakerFrame.get());
    }
    return true;
}
