#include "AudioMixer.h"

#include "CaptureLog.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

bool AudioMixer::init(const char *description, int frameSize)
{
    const AVFilter *source = avfilter_get_by_name("abuffer");
    const AVFilter *sink = avfilter_get_by_name("abuffersink");
    AvFilterInOutPtr outputs(avfilter_inout_alloc());
    AvFilterInOutPtr outputMic(avfilter_inout_alloc());
    AvFilterInOutPtr inputs(avfilter_inout_alloc());
    m_graph.reset(avfilter_graph_alloc());
    AVFilterGraph *graph = m_graph.get();
    bool ok = source && sink && outputs && outputMic && inputs && graph;
    const char *args = "time_base=1/44100:sample_rate=44100:sample_fmt=fltp:channel_layout=stereo";
    AVFilterContext *speakerIn = nullptr;
    AVFilterContext *micIn = nullptr;
    if (ok && avfilter_graph_create_filter(&speakerIn, source, "in0", args, nullptr, graph) < 0) {
        CaptureLog::add(QStringLiteral("AudioMixer: failed to call avfilter_graph_create_filter -- src spk"));
        ok = false;
    }
    if (ok && avfilter_graph_create_filter(&micIn, source, "in1", args, nullptr, graph) < 0) {
        CaptureLog::add(QStringLiteral("AudioMixer: failed to call avfilter_graph_create_filter -- src mic"));
        ok = false;
    }
    if (ok && avfilter_graph_create_filter(&m_output, sink, "out", nullptr, nullptr, graph) < 0) {
        CaptureLog::add(QStringLiteral("AudioMixer: failed to call avfilter_graph_create_filter -- sink"));
        ok = false;
    }
    if (ok) {
        const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
        const int rates[] = {44100, -1};
        if (av_opt_set_int_list(m_output, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0) {
            CaptureLog::add(QStringLiteral("AudioMixer: failed to call av_opt_set_bin -- sample_fmts"));
            ok = false;
        } else if (av_opt_set(m_output, "ch_layouts", "stereo", AV_OPT_SEARCH_CHILDREN) < 0) {
            CaptureLog::add(QStringLiteral("AudioMixer: failed to call av_opt_set_bin -- channel_layouts"));
            ok = false;
        } else if (av_opt_set_int_list(m_output, "sample_rates", rates, -1, AV_OPT_SEARCH_CHILDREN) < 0) {
            CaptureLog::add(QStringLiteral("AudioMixer: failed to call av_opt_set_bin -- sample_rates"));
            ok = false;
        }
    }
    if (ok) {
        outputMic->name = av_strdup("in1");
        outputMic->filter_ctx = micIn;
        outputMic->pad_idx = 0;
        outputMic->next = nullptr;
        outputs->name = av_strdup("in0");
        outputs->filter_ctx = speakerIn;
        outputs->pad_idx = 0;
        outputs->next = outputMic.release(); // now part of the list
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_output;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        if (avfilter_graph_parse_ptr(graph, description, avInOut(inputs), avInOut(outputs), nullptr) < 0) {
            CaptureLog::add(QStringLiteral("AudioMixer: failed to call avfilter_graph_parse_ptr"));
            ok = false;
        } else if (avfilter_graph_config(graph, nullptr) < 0) {
            CaptureLog::add(QStringLiteral("AudioMixer: failed to call avfilter_graph_config"));
            ok = false;
        }
    }
    if (!ok)
        return false;
    // The mix hands out frames of the encoder's size.
    av_buffersink_set_frame_size(m_output, unsigned(frameSize));
    m_speakerInput = speakerIn;
    m_micInput = micIn;
    return true;
}

void AudioMixer::reset()
{
    m_graph.reset();
    m_speakerInput = nullptr;
    m_micInput = nullptr;
    m_output = nullptr;
}
