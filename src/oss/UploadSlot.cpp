#include "UploadSlot.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <QtGlobal>

namespace {
QMutex s_mutex;
QWaitCondition s_givenBack;
int s_limit = UploadSlot::kDefaultLimit;
int s_held = 0;
} // namespace

UploadSlot::UploadSlot()
{
    QMutexLocker locker(&s_mutex);
    m_held = tryTake();
}

UploadSlot::UploadSlot(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    QMutexLocker locker(&s_mutex);
    while (!(m_held = tryTake())) {
        if (!s_givenBack.wait(&s_mutex, deadline)) {
            m_held = tryTake();
            return;
        }
    }
}

UploadSlot::~UploadSlot()
{
    if (!m_held)
        return;
    QMutexLocker locker(&s_mutex);
    --s_held;
    s_givenBack.wakeAll();
}

bool UploadSlot::tryTake()
{
    if (s_held >= s_limit)
        return false;
    ++s_held;
    return true;
}

void UploadSlot::setLimit(int limit)
{
    QMutexLocker locker(&s_mutex);
    s_limit = qMax(1, limit);
    s_givenBack.wakeAll();
}

int UploadSlot::limit()
{
    QMutexLocker locker(&s_mutex);
    return s_limit;
}

int UploadSlot::held()
{
    QMutexLocker locker(&s_mutex);
    return s_held;
}
