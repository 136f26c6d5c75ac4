#include "UploadSlot.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<int> s_limit{UploadSlot::kDefaultLimit};
std::atomic<int> s_held{0};
} // namespace

UploadSlot::UploadSlot()
{
    int held = s_held.load();
    while (held < s_limit.load()) {
        if (s_held.compare_exchange_weak(held, held + 1)) {
            m_held = true;
            return;
        }
    }
}

UploadSlot::~UploadSlot()
{
    if (m_held)
        s_held.fetch_sub(1);
}

void UploadSlot::setLimit(int limit)
{
    s_limit.store(qMax(1, limit));
}

int UploadSlot::limit()
{
    return s_limit.load();
}
