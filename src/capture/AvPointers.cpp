#include "AvPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

void AvInputContextDeleter::operator()(AVFormatContext *p) const
{
    avformat_close_input(&p);
}

void AvOutputContextDeleter::operator()(AVFormatContext *p) const
{
    if (p->oformat && !(p->oformat->flags & AVFMT_NOFILE) && p->pb)
        avio_closep(&p->pb);
    avformat_free_context(p);
}

void AvCodecContextDeleter::operator()(AVCodecContext *p) const
{
    avcodec_free_context(&p);
}

void AvFrameDeleter::operator()(AVFrame *p) const
{
    av_frame_free(&p);
}

void AvPacketDeleter::operator()(AVPacket *p) const
{
    av_packet_free(&p);
}

void SwrContextDeleter::operator()(SwrContext *p) const
{
    swr_free(&p);
}

void SwsContextDeleter::operator()(SwsContext *p) const
{
    sws_freeContext(p);
}

void AvAudioFifoDeleter::operator()(AVAudioFifo *p) const
{
    av_audio_fifo_free(p);
}

void AvDictionaryDeleter::operator()(AVDictionary *p) const
{
    av_dict_free(&p);
}

void AvFilterGraphDeleter::operator()(AVFilterGraph *p) const
{
    avfilter_graph_free(&p);
}

void AvFilterInOutDeleter::operator()(AVFilterInOut *p) const
{
    avfilter_inout_free(&p);
}
