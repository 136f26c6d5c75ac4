#include "HqTimerNotify.h"

#include <map>
#include <mutex>

namespace {

// The map lives while timer objects exist; the instance counter decides.
std::mutex g_mapMutex;
std::map<ThreadMessageLoop::TimerId, HqTimerNotify *> *g_map = nullptr;
int g_instances = 0;

} // namespace

HqTimerNotify::HqTimerNotify()
{
    std::lock_guard<std::mutex> guard(g_mapMutex);
    if (g_instances++ == 0)
        g_map = new std::map<ThreadMessageLoop::TimerId, HqTimerNotify *>;
}

HqTimerNotify::~HqTimerNotify()
{
    KillTimer();
    std::lock_guard<std::mutex> guard(g_mapMutex);
    if (--g_instances == 0) {
        delete g_map;
        g_map = nullptr;
    }
}

void HqTimerNotify::SetTimer(unsigned intervalMs)
{
    KillTimer();
    m_loop = ThreadMessageLoop::current();
    const ThreadMessageLoop::TimerId id = m_loop->setTimer(intervalMs, &HqTimerNotify::TimerProc);
    if (id == 0)
        return;
    std::lock_guard<std::mutex> guard(g_mapMutex);
    (*g_map)[id] = this;
    m_id = id;
}

void HqTimerNotify::KillTimer()
{
    if (m_id == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(g_mapMutex);
        g_map->erase(m_id);
    }
    m_loop->killTimer(m_id);
    m_id = 0;
}

void HqTimerNotify::TimerProc(ThreadMessageLoop::TimerId id)
{
    HqTimerNotify *timer = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_mapMutex);
        if (g_map) {
            const auto it = g_map->find(id);
            if (it != g_map->end())
                timer = it->second;
        }
    }
    if (timer)
        timer->OnNotify();
}
