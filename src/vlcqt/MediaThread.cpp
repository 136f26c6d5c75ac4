#include "MediaThread.h"

#include <QElapsedTimer>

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

void MediaThread::release(const QList<MediaThread *> &threads, QObject *owner, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (MediaThread *t : threads) {
        if (!t)
            continue;
        disconnect(t, nullptr, owner, nullptr);
        t->setParent(nullptr);
        if (!t->isRunning() && !t->isFinished())
            delete t; // never started
        else
            t->wait(qMax<qint64>(1, waitMs - waited.elapsed()));
    }
}

QString MediaThread::avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
