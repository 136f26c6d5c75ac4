#include "CaptureManager.h"

#include "CaptureAudio.h"
#include "CaptureErrorText.h"
#include "CaptureLog.h"
#include "CaptureVideo.h"
#include "FfmpegLog.h"
#include "GrabSchedule.h"
#include "Logger.h"
#include "ScreenGeometry.h"
#include "TakeRecovery.h"
#include "ThreadEndWait.h"
#include "WorkPriority.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/mathematics.h>
}

namespace {
// The longest the start waits for the set-up.
const int kStartWaitMs = 5000;
// The longest the clock's start waits for a picture grabbed since the start was asked for.
const int kFirstPictureWaitMs = 1000;
} // namespace

CaptureManager::CaptureManager(QObject *parent)
    : QThread(parent)
    , m_mic(new CaptureAudio())
    , m_speaker(new CaptureAudio())
    , m_video(new CaptureVideo())
    , m_pictures(
          &m_encoder, m_video, [this]() -> const TakeClock & { return timeline(); }, &m_stopRequested)
    , m_sound(
          &m_encoder, m_mic, m_speaker, &m_pictures, [this]() -> const TakeClock & { return timeline(); },
          &m_stopRequested)
{
    connect(m_mic, &CaptureAudio::sig_deviceInvalidated, this, &CaptureManager::sig_deviceInvalidated);
    connect(m_mic, &CaptureAudio::sig_error, this, &CaptureManager::sig_error);
    connect(m_speaker, &CaptureAudio::sig_error, this, &CaptureManager::sig_error);
    connect(m_video, &CaptureVideo::sig_error, this, &CaptureManager::sig_error);
    FfmpegLog::install();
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

int CaptureManager::droppedPictures() const
{
    return m_pictures.supersededPictures() + m_video->droppedFrames() - m_droppedBeforeClock;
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
    if (!m_running || m_clockStart < 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker locker(&m_pauseLock);
    if (paused == m_clicked.isPaused())
        return;
    if (paused) {
        m_clicked.beginPause(now);
        m_video->beginPause(now);
        m_mic->beginPause(now);
        m_speaker->beginPause(now);
    } else {
        m_clicked.endPause(now);
        m_mic->endPause(now);
        m_speaker->endPause(now);
        // The grabs after the cut fall on the frames' times again.
        m_video->endPause(now, m_clicked.nextFrameTime(now));
    }
    ++m_clicks;
}

const TakeClock &CaptureManager::timeline()
{
    QMutexLocker locker(&m_pauseLock);
    if (m_clicksSeen != m_clicks) {
        m_clock = m_clicked;
        m_clicksSeen = m_clicks;
    }
    return m_clock;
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
        ok = m_encoder.addVideoStream(m_pictures.output(), m_width, m_height);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run addVideoStream error."));
        m_pictures.setActive(ok);
    }
    const bool micOn = m_sound.microphoneOn();
    const bool speakerOn = m_sound.speakersOn();
    bool hasAudio = false;
    if (ok && m_encoder.hasAudioCodec() && (micOn || speakerOn)) {
        if (micOn)
            waitForSource(m_mic);
        ok = m_encoder.addAudioStream(m_sound.microphonePath(), m_sound.speakerPath());
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run addAudioStream error."));
        hasAudio = ok;
    }
    if (ok && m_pictures.isActive()) {
        ok = m_encoder.openVideo(m_pictures.output());
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run openVideo error"));
    }
    if (ok && hasAudio) {
        if (micOn) {
            waitForSource(m_mic);
            ok = m_encoder.openAudio(m_sound.microphonePath(), m_mic->getWaveFormat());
            if (!ok)
                Logger::s_add(QStringLiteral("CaptureManager::run openAudio mic error"));
        }
        if (ok && speakerOn) {
            waitForSource(m_speaker);
            ok = m_encoder.openAudio(m_sound.speakerPath(), m_speaker->getWaveFormat());
            if (!ok)
                Logger::s_add(QStringLiteral("CaptureManager::run openAudio spk error"));
        }
        if (ok && micOn && speakerOn) {
            ok = m_sound.setUpMix();
            if (!ok)
                Logger::s_add(QStringLiteral("init filter failed."));
        }
    }
    m_sound.setActive(ok && hasAudio);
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

// Time 0 of the file: the picture grabbed nearest to the instant the start was asked for
// (the end of the countdown), however long the set-up took meanwhile (the pool keeps the
// pictures since, the sources their sound); older pictures are left out (they showed the
// countdown). A screen source the machine held up then may have none from that instant on
// yet: the first one it grabs; the time of now when the screen source failed.
void CaptureManager::startClock()
{
    while (!m_video->isRunning() && !m_video->isFinished() && !m_stopRequested)
        msleep(10);
    const qint64 notBefore = m_startAskedMs - GrabSchedule::kIntervalNs / 2000000;
    QDeadlineTimer deadline(kFirstPictureWaitMs);
    qint64 start = -1;
    while (m_video->isRunning() && !m_stopRequested) {
        start = m_video->firstTimeFrom(notBefore);
        if (start >= 0)
            break;
        if (deadline.hasExpired()) {
            start = m_video->newestTime();
            if (start >= 0)
                break;
        }
        msleep(5);
    }
    if (start >= 0) {
        int older = 0;
        m_video->releaseFrame(m_video->takeFrame(start, &older).bufferIndex);
    } else {
        start = QDateTime::currentMSecsSinceEpoch();
    }
    m_droppedBeforeClock = m_video->droppedFrames();
    {
        QMutexLocker locker(&m_pauseLock);
        m_clicked.start(start);
        m_clock = m_clicked;
        m_clicks = m_clicksSeen = 0;
    }
    m_video->setHolding(false);
    m_mic->setHolding(false);
    m_speaker->setHolding(false);
    m_clockStart = start;
    markReady();
}

void CaptureManager::run()
{
    // The encoders (their threads start from this one) keep up with the take on a busy
    // machine where the system lets them run ahead of its ordinary work.
    const bool ahead = WorkPriority::raiseCurrentThread();
    CaptureLog::add(QStringLiteral("CaptureManager: the encoders run ahead of other work: %1").arg(ahead));
    m_running = true;
    // The name is taken once: the owner may set the next one while this file is finished.
    m_runFileName = m_fileName;
    m_pictures.reset();
    m_sound.reset(m_sourceFlags & MicrophoneSource, m_sourceFlags & SpeakerSource);
    {
        QMutexLocker locker(&m_pauseLock);
        m_clicked = TakeClock();
        m_clock = TakeClock();
    }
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
    if (m_stopRequested && !m_encoder.failed())
        drain();

    bool kept = !m_encoder.failed();
    if (kept && !m_encoder.finishFile()) {
        // A file whose end could not be written is not playable as it is.
        Logger::s_add(QStringLiteral("CaptureManager::run av_write_trailer error"));
        kept = false;
    }
    const bool noRoom = m_encoder.noRoom();
    const bool cutShort = !kept;
    // The take's own statistics, one line a take: the daily log alone, as the encoders'.
    Logger::s_addToFileOnly(
        QStringLiteral("CaptureManager::run %1 frames, %2 lost (the picture before repeated), "
                       "%3 pictures dropped; sound moved to its capture time: %4 times (microphone), "
                       "%5 times (speakers); at most %6 frames lost in a row")
            .arg(m_pictures.output()->nextPts)
            .arg(m_pictures.lostFrames())
            .arg(droppedPictures())
            .arg(m_sound.microphoneMoves())
            .arg(m_sound.speakerMoves())
            .arg(m_pictures.longestLostRun()));
    if (cutShort)
        kept = keepCutShortTake();
    closeStreams();
    if (cutShort)
        emit sig_error(kept && noRoom ? captureNoRoomText(m_runFileName) : captureAbortText());
    if (kept)
        emit sig_captureFinished(m_runFileName);
    m_running = false;
}

bool CaptureManager::keepCutShortTake()
{
    m_encoder.abandonFile();
    if (!m_encoder.writesFile())
        return false;
    const bool kept = TakeRecovery::recover(m_runFileName);
    Logger::s_add(QStringLiteral("CaptureManager: a take ended by a write failure (%1): %2")
                      .arg(m_encoder.noRoom() ? QStringLiteral("no room") : QStringLiteral("an error"),
                           kept ? QStringLiteral("kept in ") + m_runFileName : QStringLiteral("nothing kept")));
    return kept;
}

bool CaptureManager::videoFirst() const
{
    if (!m_sound.isActive())
        return true;
    if (!m_pictures.isActive())
        return false;
    return av_compare_ts(m_pictures.stream().nextPts, AVRational{1, TakeClock::kFrameRate}, m_sound.reachedSamples(),
                         AVRational{1, TakeClock::kSampleRate}) < 0;
}

// Sound that comes late (a sound server that starts slowly) holds up no picture: the pictures
// go on in time and the sound catches up in the file. Waiting for it instead left the grabs
// without a free buffer, and their frames without a picture.
void CaptureManager::interleave()
{
    while (m_pictures.isActive() || m_sound.isActive()) {
        if (m_pictures.isActive() && (videoFirst() || (!m_sound.ready() && m_video->isRunning())))
            m_pictures.writeFrame();
        else
            m_sound.writeFrame();
        if (m_stopRequested || m_encoder.failed())
            break;
    }
}

// After the stop: the sound captured up to it, the pictures in step with it; the picture
// ends with the sound (without sound, with the last picture grabbed); then the encoders'
// flushes.
void CaptureManager::drain()
{
    OutputStream &video = *m_pictures.output();
    while (!m_encoder.failed()) {
        const bool videoLeft = m_pictures.isActive() && !m_encoder.videoDone();
        const bool audioLeft = m_sound.isActive() && !m_encoder.audioDone();
        if (!videoLeft && !audioLeft)
            break;
        if (videoLeft && !video.sourceDrained) {
            const bool more = m_sound.isActive() ? videoFirst() : m_video->frameCount() > 0;
            if (!video.hasFrame && m_video->frameCount() == 0) {
                // The screen never gave a picture.
                video.sourceDrained = true;
            } else if (more) {
                m_pictures.writeFrame();
                continue;
            } else if (!m_sound.pending()) {
                video.sourceDrained = true;
            }
        }
        if (audioLeft && (m_sound.pending() || !videoLeft || video.sourceDrained))
            m_sound.writeFrame();
        else if (videoLeft)
            m_pictures.writeFrame();
    }
}

// The clean-up of a recording, also after a start failure.
void CaptureManager::closeStreams()
{
    m_pictures.close();
    m_sound.reset(false, false);
    m_encoder.close();
    m_video->clearFrames();
    m_speaker->clearPackets();
    m_mic->clearPackets();
}
