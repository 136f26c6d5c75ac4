#include "FfmpegStream.h"

#include "DecodeThread.h"
#include "DecodeVideoThread.h"
#include "VideoParam.h"

#include <QDebug>

FfmpegStream::FfmpegStream(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<Vlc::State>("Vlc::State");
    m_reconnect.setSingleShot(true);
    m_reconnect.setTimerType(Qt::PreciseTimer);
    m_reconnect.setInterval(kReconnectMs);
    connect(&m_reconnect, &QTimer::timeout, this, &FfmpegStream::connectNow);
}

FfmpegStream::~FfmpegStream()
{
    m_reconnect.stop();
    releaseThreads();
}

int FfmpegStream::runningThreads()
{
    return MediaThread::running();
}

void FfmpegStream::start(const QString &url, int cachingMs)
{
    stop();
    m_url = url;
    m_cachingMs = cachingMs;
    m_failuresInRow = 0;
    connectNow();
}

void FfmpegStream::stop()
{
    m_reconnect.stop();
    const bool wasActive = isActive();
    m_url.clear();
    releaseThreads();
    if (wasActive)
        setState(Vlc::Stopped);
}

void FfmpegStream::setOutputSize(const QSize &size)
{
    m_outputSize = size;
    if (m_param) {
        m_param->outputWidth = size.width();
        m_param->outputHeight = size.height();
    }
}

void FfmpegStream::connectNow()
{
    if (m_url.isEmpty())
        return;
    releaseThreads();
    m_errorText.clear();
    m_param = std::make_shared<VideoParam>(m_url, true, false);
    m_param->setCachingMs(m_cachingMs);
    // A reconnection that fails again stays out of the day log.
    m_param->logFailures = m_failuresInRow == 0;
    setOutputSize(m_outputSize);
    auto *demux = new DecodeThread(m_param);
    m_demux = demux;
    connect(demux, &QThread::finished, demux, &QObject::deleteLater);
    connect(demux, &DecodeThread::sig_ready, this, &FfmpegStream::onReady, Qt::QueuedConnection);
    connect(demux, &DecodeThread::sig_error, this, &FfmpegStream::onError, Qt::QueuedConnection);
    connect(demux, &DecodeThread::sig_reconnect, this, &FfmpegStream::onLost, Qt::QueuedConnection);
    setState(Vlc::Opening);
    demux->start(QThread::HighestPriority);
}

// Asks both threads of the current connection to end; waits only a moment for them.
void FfmpegStream::releaseThreads()
{
    if (!m_param)
        return;
    m_param->stopAll();
    MediaThread::release({m_demux.data(), m_decoder.data()}, this, kStopWaitMs);
    m_demux.clear();
    m_decoder.clear();
    m_param.reset();
}

void FfmpegStream::onReady()
{
    if (sender() != m_demux || !m_param || m_decoder)
        return;
    setState(Vlc::Buffering);
    auto *decoder = new DecodeVideoThread(m_param);
    m_decoder = decoder;
    connect(decoder, &QThread::finished, decoder, &QObject::deleteLater);
    connect(decoder, &DecodeVideoThread::sig_sendFrame, this, &FfmpegStream::onFrame, Qt::QueuedConnection);
    decoder->start(QThread::HighestPriority);
}

void FfmpegStream::onFrame(const FrameParam &fp)
{
    if (sender() != m_decoder || !m_param)
        return;
    --m_param->framesInFlight;
    if (fp.image.isNull())
        return;
    m_lastSourceUs = fp.sourceTimeUs;
    m_failuresInRow = 0;
    if (m_state != Vlc::Playing)
        setState(Vlc::Playing);
    emit frameReady(fp.image);
}

// The demultiplexer could not open or read the stream (text: what the user sees).
void FfmpegStream::onError(const QString &text)
{
    if (sender() != m_demux || !m_param)
        return;
    const QString detail = m_param->errorDetail();
    qWarning().noquote() << "FfmpegStream:" << (detail.isEmpty() ? text : detail);
    m_errorText = detail.isEmpty() ? text : detail;
    ++m_failuresInRow;
    releaseThreads();
    setState(Vlc::Error);
    if (!m_url.isEmpty())
        m_reconnect.start();
}

// The connection ended without an error text of its own (the source went away).
void FfmpegStream::onLost()
{
    if (sender() != m_demux || !m_param)
        return;
    const QString detail = m_param->errorDetail();
    onError(detail.isEmpty() ? QStringLiteral("connection lost") : detail);
}

void FfmpegStream::setState(Vlc::State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
