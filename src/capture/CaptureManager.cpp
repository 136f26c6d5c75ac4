#include "CaptureManager.h"

#include "AvErrorText.h"
#include "CaptureAudio.h"
#include "CaptureErrorText.h"
#include "CaptureVideo.h"
#include "GrabSchedule.h"
#include "Logger.h"
#include "SampleConverter.h"
#include "ScreenGeometry.h"
#include "ThreadEndWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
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

namespace {
// The longest the start waits for the set-up.
const int kStartWaitMs = 5000;
// The longest the clock's start waits for a picture grabbed since the start was asked for.
const int kFirstPictureWaitMs = 1000;
// A picture grabbed this late after its frame's time no longer waits for.
const int kLatePictureMs = 150;
// At most this much silence brings the sound's end to the pictures' (44,100 Hz samples).
const qint64 kMaxEndSilence = 5 * 44100;
} // namespace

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

bool CaptureManager::prepare()
{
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
    // Until the clock starts the sources keep only their newest sound and pictures.
    m_mic->setHolding(true);
    m_speaker->setHolding(true);
    m_video->setHolding(true);
    if (m_sourceFlags & MicrophoneSource)
        m_mic->start();
    if (m_sourceFlags & SpeakerSource)
        m_speaker->start();
    if (m_sourceFlags & VideoSource)
        m_video->start();
    return true;
}

bool CaptureManager::start()
{
    // A start while the file of the last recording is being finished records nothing.
    if (m_stopping)
        return false;
    if (QThread::isRunning())
        return true;
    prepare();
    m_clockStart = -1;
    m_startAskedMs = QDateTime::currentMSecsSinceEpoch();
    // The sound from now on stays queued through the set-up, however long it takes (what
    // comes before the clock's start is left out when it is placed).
    m_mic->setHolding(false);
    m_speaker->setHolding(false);
    QMutexLocker locker(&m_readyLock);
    m_ready = false;
    QThread::start(QThread::HighestPriority);
    // The set-up (sources, encoders, file) happens before the clock starts.
    QDeadlineTimer deadline(kStartWaitMs);
    while (!m_ready && !deadline.hasExpired())
        m_readyCondition.wait(&m_readyLock, deadline);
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
    // Without sound the take's clock stands still while paused.
    if (paused && !m_paused) {
        m_pauseStartedMs = QDateTime::currentMSecsSinceEpoch();
        m_paused = true;
    } else if (!paused && m_paused) {
        {
            QMutexLocker locker(&m_pauseLock);
            m_pauses.append({m_pauseStartedMs, QDateTime::currentMSecsSinceEpoch() - m_pauseStartedMs});
        }
        m_paused = false;
    }
    m_mic->setPaused(paused);
    m_speaker->setPaused(paused);
    m_video->setPaused(paused);
}

bool CaptureManager::waitForSource(CaptureAudio *source)
{
    // A source whose thread has ended without running has failed.
    while (!source->isRunning() && !source->isFinished() && !m_stopRequested)
        msleep(10);
    return source->isRunning();
}

void CaptureManager::markReady()
{
    QMutexLocker locker(&m_readyLock);
    m_ready = true;
    m_readyCondition.wakeAll();
}

// Streams, encoders, the mix and the file with its header; false with the failure logged.
bool CaptureManager::setUp(const QByteArray &name)
{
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
    return ok;
}

// Time 0 of the file: the newest picture grabbed once everything is set up (older ones are
// left out), and not one grabbed before the start was asked for (a screen source the machine
// holds up may still be behind: its pictures from before showed the countdown, and the take
// would begin with them frozen); the time of now when the screen source failed.
void CaptureManager::startClock()
{
    while (!m_video->isRunning() && !m_video->isFinished() && !m_stopRequested)
        msleep(10);
    const qint64 notBefore = m_startAskedMs - GrabSchedule::kIntervalNs / 2000000;
    QDeadlineTimer deadline(kFirstPictureWaitMs);
    qint64 start = -1;
    while (m_video->isRunning() && !m_stopRequested) {
        start = m_video->newestTime();
        if (start >= notBefore || (start >= 0 && deadline.hasExpired()))
            break;
        msleep(5);
    }
    if (start >= 0) {
        int older = 0;
        m_video->releaseFrame(m_video->takeFrame(start, &older).bufferIndex);
    } else {
        start = QDateTime::currentMSecsSinceEpoch();
    }
    m_droppedBeforeClock = m_video->droppedFrames();
    m_clock.start(start);
    m_video->setHolding(false);
    m_mic->setHolding(false);
    m_speaker->setHolding(false);
    m_clockStart = start;
    markReady();
}

// The pauses ended since the last call join the take's clock.
void CaptureManager::syncPauses()
{
    QMutexLocker locker(&m_pauseLock);
    for (int i = m_clockPauses; i < m_pauses.size(); ++i)
        m_clock.addPause(m_pauses[i].first, m_pauses[i].second);
    m_clockPauses = m_pauses.size();
}

void CaptureManager::run()
{
    m_running = true;
    // The name is taken once: the owner may set the next one while this file is finished.
    m_runFileName = m_fileName;
    m_audioOutPts = 0;
    {
        QMutexLocker locker(&m_pauseLock);
        m_pauses.clear();
    }
    m_lostFrames = 0;
    m_lostRun = 0;
    m_longestLostRun = 0;
    m_droppedPictures = 0;
    m_clock = TakeClock();
    m_clockPauses = 0;
    const QByteArray name = QFile::encodeName(m_runFileName);

    if (!m_encoder.createOutput(name)) {
        Logger::s_add(QStringLiteral("CaptureManager::run avformat_alloc_output_context2 error"));
        emit sig_error(tr("Error starting recording"));
        m_encoder.close();
        m_running = false;
        markReady();
        return;
    }
    if (!setUp(name)) {
        emit sig_error(tr("Error starting recording"));
        closeStreams();
        m_running = false;
        markReady();
        return;
    }

    startClock();
    if (m_video->isRunning()) {
        interleave();
    } else {
        // Without the screen nothing is encoded until the stop.
        while (!m_stopRequested)
            msleep(10);
    }
    if (m_stopRequested && !m_encoderFailed)
        drain();

    // A file whose end could not be written is not playable: reported, not announced.
    if (!m_encoder.finishFile() && !m_encoderFailed) {
        Logger::s_add(QStringLiteral("CaptureManager::run av_write_trailer error"));
        m_encoderFailed = true;
    }
    m_droppedPictures += m_video->droppedFrames() - m_droppedBeforeClock;
    Logger::s_add(QStringLiteral("CaptureManager::run %1 frames, %2 lost (the picture before repeated), "
                                 "%3 pictures dropped; sound moved to its capture time: %4 times (microphone), "
                                 "%5 times (speakers); at most %6 frames lost in a row")
                      .arg(m_videoOutput.nextPts)
                      .arg(m_lostFrames)
                      .arg(m_droppedPictures)
                      .arg(m_micOutput.moves)
                      .arg(m_speakerOutput.moves)
                      .arg(m_longestLostRun));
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

// Sound that comes late (a sound server that starts slowly) holds up no picture: the pictures
// go on in time and the sound catches up in the file. Waiting for it instead left the grabs
// without a free buffer, and their frames without a picture.
void CaptureManager::interleave()
{
    while (m_hasVideo || m_hasAudio) {
        if (m_hasVideo && (videoFirst() || (!audioReady() && m_video->isRunning())))
            writeVideoFrame();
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

// Every sound path can give its next frame without waiting for the device.
bool CaptureManager::audioReady() const
{
    const int frameSize = m_encoder.audioFrameSize();
    auto ready = [frameSize](const OutputStream &path, const CaptureAudio *source) {
        return path.inputEnded || (path.fifo && av_audio_fifo_size(path.fifo.get()) >= frameSize) ||
               source->packetCount() > 0;
    };
    return (!(m_sourceFlags & MicrophoneSource) || ready(m_micOutput, m_mic)) &&
           (!(m_sourceFlags & SpeakerSource) || ready(m_speakerOutput, m_speaker));
}

// After the stop: the sound captured up to it, the pictures in step with it; the picture
// ends with the sound (without sound, with the last picture grabbed); then the encoders'
// flushes.
void CaptureManager::drain()
{
    OutputStream &video = m_videoOutput;
    while (!m_encoderFailed) {
        const bool videoLeft = m_hasVideo && !video.encoderDone;
        const bool audioLeft = m_hasAudio && !m_micOutput.encoderDone && !m_speakerOutput.encoderDone;
        if (!videoLeft && !audioLeft)
            break;
        if (videoLeft && !video.sourceDrained) {
            const bool more = m_hasAudio ? videoFirst() : m_video->frameCount() > 0;
            if (!video.hasFrame && m_video->frameCount() == 0) {
                // The screen never gave a picture.
                video.sourceDrained = true;
            } else if (more) {
                writeVideoFrame();
                continue;
            } else if (!audioPending()) {
                video.sourceDrained = true;
            }
        }
        if (audioLeft && (audioPending() || !videoLeft || video.sourceDrained))
            writeAudioFrame();
        else if (videoLeft)
            writeVideoFrame();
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
            if (!m_encoder.writePacket(packet.get(), encoder, path->stream->index)) {
                // The file can no longer be written: the recording ends, reported.
                qDebug() << who << "writeFrame error < 0...";
                Logger::s_add(QStringLiteral("CaptureManager writeFrame error"));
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

AVFrame *CaptureManager::convertPicture(const CapturedFrame &captured)
{
    OutputStream &out = m_videoOutput;
    const int ret = av_frame_make_writable(out.frame.get());
    if (ret < 0) {
        qDebug() << "CaptureManager::getVideoFrame"
                 << "av_frame_make_writable error..." << avErrorText(ret);
        return nullptr;
    }
    // sws_getCachedContext frees or reuses the context it is given.
    out.scaler.reset(sws_getCachedContext(out.scaler.release(), m_width, m_height,
                                          AVPixelFormat(m_video->pixelFormat()), m_width, m_height, AV_PIX_FMT_YUV420P,
                                          SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!out.scaler || captured.size < m_width * m_height * 4) {
        qDebug() << "CaptureManager::getVideoFrame"
                 << "sws_getCachedContext error...";
        return nullptr;
    }
    const uint8_t *src[4] = {captured.data, nullptr, nullptr, nullptr};
    const int srcLines[4] = {m_width * 4, 0, 0, 0};
    sws_scale(out.scaler.get(), src, srcLines, 0, m_height, out.frame->data, out.frame->linesize);
    out.hasFrame = true;
    return out.frame.get();
}

// The next frame of the file: the newest picture grabbed for its time, else the picture
// before once more (a lost frame). After the stop, with the source drained, the flush.
void CaptureManager::writeVideoFrame()
{
    OutputStream &out = m_videoOutput;
    if (out.sourceDrained) {
        encodeAndWrite(&out, nullptr, "CaptureManager::writeVideoFrame");
        return;
    }
    // Wait until every picture of the frame is in: a later one is queued, the grab is late,
    // or the screen source has ended. Nothing is taken while paused.
    qint64 end = 0;
    for (;;) {
        // Read before the pauses: a pause that has just ended is among them.
        const bool paused = m_paused;
        syncPauses();
        end = m_clock.frameEnd(out.nextPts);
        if (m_stopRequested || !m_video->isRunning())
            break;
        if (!paused && (m_video->newestTime() >= end || QDateTime::currentMSecsSinceEpoch() >= end + kLatePictureMs))
            break;
        msleep(10);
    }
    // The first frame shows the picture the clock started with.
    if (!out.hasFrame)
        end = qMax(end, m_clock.startTime() + 1);
    int superseded = 0;
    const CapturedFrame captured = m_video->takeFrame(end, &superseded);
    m_droppedPictures += superseded;
    AVFrame *frame = captured.isEmpty() ? nullptr : convertPicture(captured);
    m_video->releaseFrame(captured.bufferIndex);
    if (!frame) {
        if (!out.hasFrame) {
            // No picture yet to show.
            msleep(10);
            return;
        }
        frame = out.frame.get();
        // After the stop the picture stays until the sound ends: nothing is lost there.
        if (!m_stopRequested || m_video->frameCount() > 0) {
            ++m_lostFrames;
            m_longestLostRun = qMax(m_longestLostRun.load(), ++m_lostRun);
        }
    } else {
        m_clock.placed(out.nextPts, captured.msecsSinceEpoch);
        m_lostRun = 0;
    }
    frame->pts = out.nextPts++;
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
    const int frameSize = m_encoder.audioFrameSize();
    const bool clockSource = (m_sourceFlags & SpeakerSource) ? source == m_speaker : source == m_mic;
    while (av_audio_fifo_size(path->fifo.get()) < frameSize && !path->inputEnded) {
        const AudioPacket packet = source->takePacket();
        if (packet.isEmpty()) {
            if (m_stopRequested) {
                // The source has ended: the resampler's tail joins the last frame. Pictures
                // that went on while the sound was still on its way (a late device) are not
                // left without sound: silence fills up to their end.
                SampleConverter::appendConverted(path, nullptr, 0);
                if (m_hasVideo && m_videoOutput.hasFrame) {
                    const qint64 have = path->nextPts + av_audio_fifo_size(path->fifo.get());
                    const qint64 missing = m_videoOutput.nextPts * TakeClock::kSamplesPerFrame - have;
                    if (missing > TakeClock::kSamplesPerFrame)
                        SampleConverter::appendSilence(path, qMin(missing, kMaxEndSilence));
                }
                path->inputEnded = true;
                break;
            }
            // The rest of the frame is not there yet (a sound server that stands still): the
            // pictures go on meanwhile, the frame is finished when the sound comes.
            if (m_hasVideo && m_video->isRunning())
                break;
            msleep(10);
            continue;
        }
        syncPauses();
        SampleConverter::appendPacket(path, packet.bytes, packet.msecsSinceEpoch, &m_clock, clockSource);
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
