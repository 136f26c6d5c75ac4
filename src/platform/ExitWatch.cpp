#include "ExitWatch.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<ExitWatch::Callback> s_callback{nullptr};
std::atomic<bool> s_orderly{false};
std::atomic<bool> s_installed{false};

void onExit(int status, void *)
{
    const ExitWatch::Callback callback = s_callback.exchange(nullptr);
    if (callback && !s_orderly.load())
        callback(status);
}
} // namespace

void ExitWatch::install(Callback callback)
{
    s_callback.store(callback);
    // Registered once: on_exit gives the handler the status that exit() was called with.
    if (!s_installed.exchange(true))
        ::on_exit(onExit, nullptr);
}

void ExitWatch::markOrderlyEnd()
{
    s_orderly.store(true);
}

bool ExitWatch::isOrderlyEnd()
{
    return s_orderly.load();
}
