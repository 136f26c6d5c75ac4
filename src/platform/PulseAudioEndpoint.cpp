#include "PulseAudioEndpoint.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <pulse/pulseaudio.h>

namespace {
const int kConnectTimeoutMs = 3000;
const int kFragmentMs = 50;
// A timing answer older than this may be from before the server or this process stood
// still; a new one is waited for this long.
const int kStaleTimingMs = 2000;
const int kTimingWaitMs = 500;

qint64 msecsOf(const timeval &tv)
{
    return qint64(tv.tv_sec) * 1000 + qint64(tv.tv_usec) / 1000;
}

struct SourceQuery
{
    bool done = false;
    bool found = false;
    QByteArray name;
    int rate = 0;
    int channels = 0;
    uint32_t monitorOfSink = PA_INVALID_INDEX;
};

struct ServerQuery
{
    bool done = false;
    QByteArray defaultSink;
    QByteArray defaultSource;
};

struct SinkQuery
{
    bool done = false;
    uint32_t index = PA_INVALID_INDEX;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *q = static_cast<SourceQuery *>(data);
    if (eol) {
        q->done = true;
        return;
    }
    if (info && !q->found) {
        q->found = true;
        q->name = info->name;
        q->rate = int(info->sample_spec.rate);
        q->channels = int(info->sample_spec.channels);
        q->monitorOfSink = info->monitor_of_sink;
    }
}

void onServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *q = static_cast<ServerQuery *>(data);
    if (info) {
        q->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        q->defaultSource = info->default_source_name ? info->default_source_name : "";
    }
    q->done = true;
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *data)
{
    auto *q = static_cast<SinkQuery *>(data);
    if (eol) {
        q->done = true;
        return;
    }
    if (info)
        q->index = info->index;
}

void onNotify(pa_context *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}
void onStreamNotify(pa_stream *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

// Waits on the locked main loop until done() holds, the context fails or the time is up.
template<typename Done>
bool waitLocked(pa_threaded_mainloop *loop, pa_context *context, int timeoutMs, Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        const pa_context_state_t st = pa_context_get_state(context);
        if (st == PA_CONTEXT_FAILED || st == PA_CONTEXT_TERMINATED || timer.elapsed() > timeoutMs)
            return false;
        // Callbacks signal the loop; a short unlocked sleep also bounds the wait.
        pa_threaded_mainloop_unlock(loop);
        QThread::msleep(2);
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}
} // namespace

PulseAudioEndpoint::PulseAudioEndpoint(Kind kind, const QString &sourceName)
    : m_kind(kind)
    , m_requested(sourceName.toUtf8())
{}

PulseAudioEndpoint::~PulseAudioEndpoint()
{
    close();
}

bool PulseAudioEndpoint::connectContext()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Brasko");
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, onNotify, m_loop);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    const bool ok = waitLocked(m_loop, m_context, kConnectTimeoutMs,
                               [this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; });
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

bool PulseAudioEndpoint::findSource()
{
    pa_threaded_mainloop_lock(m_loop);
    QByteArray name = m_requested;
    ServerQuery server;
    pa_operation *op = pa_context_get_server_info(m_context, onServerInfo, &server);
    bool ok = op && waitLocked(m_loop, m_context, kConnectTimeoutMs, [&] { return server.done; });
    if (op)
        pa_operation_unref(op);
    if (ok && name.isEmpty())
        name = m_kind == Microphone ? server.defaultSource : QByteArray("@DEFAULT_MONITOR@");
    SourceQuery source;
    if (ok && !name.isEmpty()) {
        op = pa_context_get_source_info_by_name(m_context, name.constData(), onSourceInfo, &source);
        ok = op && waitLocked(m_loop, m_context, kConnectTimeoutMs, [&] { return source.done; });
        if (op)
            pa_operation_unref(op);
    }
    ok = ok && source.found && source.rate > 0 && source.channels > 0;
    // Without a microphone the server falls back to the speakers' monitor as its
    // default source; that is no microphone.
    if (ok && m_kind == Microphone && m_requested.isEmpty() && source.monitorOfSink != PA_INVALID_INDEX &&
        !server.defaultSink.isEmpty()) {
        SinkQuery sink;
        op = pa_context_get_sink_info_by_name(m_context, server.defaultSink.constData(), onSinkInfo, &sink);
        if (op && waitLocked(m_loop, m_context, kConnectTimeoutMs, [&] { return sink.done; }) &&
            sink.index == source.monitorOfSink)
            ok = false;
        if (op)
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (!ok)
        return false;
    m_source = source.name;
    m_sourceRate = source.rate;
    m_sourceChannels = source.channels;
    return true;
}

bool PulseAudioEndpoint::open()
{
    if (m_context)
        return true;
    if (!connectContext() || !findSource()) {
        close();
        return false;
    }
    return true;
}

bool PulseAudioEndpoint::start(bool loopback, QString *error)
{
    Q_UNUSED(loopback) // the source itself is the monitor for the speakers
    if (!m_context) {
        *error = QStringLiteral("m_pDevice Activate");
        return false;
    }
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = uint32_t(m_sourceRate);
    spec.channels = uint8_t(qBound(1, m_sourceChannels, int(PA_CHANNELS_MAX)));
    if (!pa_sample_spec_valid(&spec)) {
        *error = QStringLiteral("pAudioClient GetMixFormat");
        return false;
    }
    m_format = WaveFormat();
    m_format.formatTag = WaveFormat::IeeeFloat;
    m_format.channels = spec.channels;
    m_format.samplesPerSec = int(spec.rate);
    m_format.bitsPerSample = 32;
    m_format.blockAlign = int(pa_frame_size(&spec));
    // A tenth of a second: the capture polls every half buffer, so sound arrives in 50 ms
    // steps (the server itself holds several seconds).
    m_bufferFrames = m_format.samplesPerSec / 10;

    pa_threaded_mainloop_lock(m_loop);
    m_stream = pa_stream_new(m_context, "Brasko recording", &spec, nullptr);
    bool ok = m_stream != nullptr;
    if (ok) {
        pa_stream_set_state_callback(m_stream, onStreamNotify, m_loop);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(-1);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(pa_usec_to_bytes(kFragmentMs * 1000, &spec));
        // The server's timing answers tell when the data to read was captured (its
        // interpolation between them is left out: it runs seconds off for tens of seconds
        // after the server or this process has stood still).
        const pa_stream_flags_t flags =
            pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_AUTO_TIMING_UPDATE);
        ok = pa_stream_connect_record(m_stream, m_source.constData(), &attr, flags) >= 0;
        ok = ok && waitLocked(m_loop, m_context, kConnectTimeoutMs, [this] {
                 const pa_stream_state_t st = pa_stream_get_state(m_stream);
                 return st == PA_STREAM_READY || st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED;
             });
        ok = ok && pa_stream_get_state(m_stream) == PA_STREAM_READY;
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (!ok)
        *error = QStringLiteral("pAudioClient Initialize");
    return ok;
}

bool PulseAudioEndpoint::lostLocked() const
{
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return true;
    return m_stream && pa_stream_get_state(m_stream) != PA_STREAM_READY;
}

bool PulseAudioEndpoint::lost() const
{
    if (!m_loop)
        return true;
    pa_threaded_mainloop_lock(m_loop);
    const bool l = lostLocked();
    pa_threaded_mainloop_unlock(m_loop);
    return l;
}

bool PulseAudioEndpoint::peek(Status *status)
{
    *status = Ok;
    if (!m_stream) {
        *status = Failed;
        return false;
    }
    if (m_peeked)
        return true;
    if (lostLocked()) {
        *status = Lost;
        return false;
    }
    const void *data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(m_stream, &data, &bytes) < 0) {
        *status = lostLocked() ? Lost : Failed;
        return false;
    }
    if (bytes == 0)
        return false;
    m_peekData = data;
    m_peekBytes = bytes;
    m_peeked = true;
    m_peekCapturedAt = captureTimeLocked();
    return true;
}

// The wall-clock time at which the next byte to read was captured, from the server's last
// timing answer: the newest byte it held then (its write index) was captured the source's
// latency before the answer, and the bytes from the one to read up to it follow the
// stream's own clock. A monitor's sound counts as captured when it is heard, the sink's
// latency after it was played into the sink (it may be read before that). An old answer may
// not know of sound the server has dropped since (its queue overflowed while it or this
// process stood still): a new one is asked for first.
qint64 PulseAudioEndpoint::captureTimeLocked()
{
    const pa_timing_info *info = pa_stream_get_timing_info(m_stream);
    if (m_timingUpdate || !info || QDateTime::currentMSecsSinceEpoch() - msecsOf(info->timestamp) > kStaleTimingMs) {
        // The answer is waited for once (the server may stand still itself).
        if (!m_timingUpdate) {
            m_timingUpdate = pa_stream_update_timing_info(m_stream, nullptr, nullptr);
            if (m_timingUpdate)
                waitLocked(m_loop, m_context, kTimingWaitMs,
                           [this] { return pa_operation_get_state(m_timingUpdate) != PA_OPERATION_RUNNING; });
        }
        if (m_timingUpdate && pa_operation_get_state(m_timingUpdate) != PA_OPERATION_RUNNING) {
            pa_operation_unref(m_timingUpdate);
            m_timingUpdate = nullptr;
        }
        info = pa_stream_get_timing_info(m_stream);
    }
    if (!info || info->read_index_corrupt || info->write_index_corrupt)
        return -1;
    const qint64 bytesPerSecond = qint64(m_format.samplesPerSec) * m_format.blockAlign;
    const qint64 queuedUs = (info->write_index - info->read_index) * 1000000 / bytesPerSecond;
    const qint64 ageUs = queuedUs + qint64(info->source_usec) - qint64(info->sink_usec);
    return msecsOf(info->timestamp) - ageUs / 1000;
}

int PulseAudioEndpoint::size(Status *status)
{
    if (!m_loop) {
        *status = Failed;
        return 0;
    }
    pa_threaded_mainloop_lock(m_loop);
    const bool has = peek(status);
    const int frames = has ? int(m_peekBytes / size_t(m_format.blockAlign)) : 0;
    pa_threaded_mainloop_unlock(m_loop);
    return frames;
}

const char *PulseAudioEndpoint::read(int *frames, bool *silent, Status *status)
{
    *frames = 0;
    *silent = false;
    if (!m_loop) {
        *status = Failed;
        return nullptr;
    }
    pa_threaded_mainloop_lock(m_loop);
    const bool has = peek(status);
    const void *data = m_peekData;
    if (has) {
        *frames = int(m_peekBytes / size_t(m_format.blockAlign));
        *silent = data == nullptr; // a gap in the stream
    }
    pa_threaded_mainloop_unlock(m_loop);
    return has ? static_cast<const char *>(data) : nullptr;
}

void PulseAudioEndpoint::release(int frames)
{
    Q_UNUSED(frames) // a fragment is always given back whole
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_peeked && m_stream)
        pa_stream_drop(m_stream);
    m_peeked = false;
    m_peekData = nullptr;
    m_peekBytes = 0;
    m_peekCapturedAt = -1;
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioEndpoint::close()
{
    if (m_loop && m_context) {
        pa_threaded_mainloop_lock(m_loop);
        if (m_timingUpdate) {
            pa_operation_cancel(m_timingUpdate);
            pa_operation_unref(m_timingUpdate);
            m_timingUpdate = nullptr;
        }
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            if (pa_stream_get_state(m_stream) == PA_STREAM_READY)
                pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_threaded_mainloop_unlock(m_loop);
    }
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
    m_peeked = false;
    m_peekData = nullptr;
    m_peekBytes = 0;
}
