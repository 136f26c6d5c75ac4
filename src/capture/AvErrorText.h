#pragma once

#include <QString>

extern "C" {
#include <libavutil/error.h>
}

// FFmpeg's text for an error code.
inline QString avErrorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof(buf));
    return QString::fromLocal8Bit(buf);
}
