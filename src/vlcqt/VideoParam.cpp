#include "VideoParam.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

VideoParam::VideoParam(const QString &url, bool live)
    : url(url)
    , live(live)
{}

VideoParam::~VideoParam()
{
    videoPackets.clear();
    avcodec_free_context(&videoContext);
    avformat_close_input(&formatContext);
}

int VideoParam::interrupted(void *param)
{
    return static_cast<VideoParam *>(param)->stop.load() ? 1 : 0;
}
