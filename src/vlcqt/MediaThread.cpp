#include "MediaThread.h"

#include <atomic>

extern "C" {
#include <libavutil/error.h>
}

namespace {
std::atomic<int> g_running{0};
}

MediaThread::MediaThread(QObject *parent)
    : QThread(parent)
{
    ++g_running;
}

MediaThread::~MediaThread()
{
    wait();
    --g_running;
}

int MediaThread::running()
{
    return g_running.load();
}

QString MediaThread::avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
