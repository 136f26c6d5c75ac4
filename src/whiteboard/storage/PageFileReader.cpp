#include "PageFileReader.h"

#include "PageAllowance.h"
#include "SceneStateFile.h"

#include <QMutexLocker>
#include <QThread>

#include <limits>

PageFileReader::PageFileReader(const QStringList &paths, PageAllowance *shared)
    : m_shared(shared)
{
    for (const QString &path : paths) {
        m_slots.push_back(std::make_unique<Slot>());
        m_slots.back()->path = path;
    }
    // The caller reads too (the file it waits for, when nobody has started it).
    const int workers = qMin(qMax(1, QThread::idealThreadCount() - 1), count());
    m_pool.setMaxThreadCount(qMax(1, workers));
    for (int i = 0; i < workers; ++i)
        m_pool.start([this] { work(); });
}

PageFileReader::~PageFileReader()
{
    m_stopping = true;
    m_pool.waitForDone();
}

bool PageFileReader::readIfWaiting(int i)
{
    Slot &slot = *m_slots[size_t(i)];
    int expected = Waiting;
    if (!slot.state.compare_exchange_strong(expected, Reading))
        return false;
    // Measured against an allowance of its own that only the page's bounds the read by.
    PageAllowance measure(std::numeric_limits<qint64>::max() / 2);
    slot.ok = readSceneStateFile(slot.path, &slot.record, &measure);
    slot.cost = measure.bytes();
    QMutexLocker lock(&m_mutex);
    slot.state = Done;
    m_done.wakeAll();
    return true;
}

void PageFileReader::work()
{
    for (;;) {
        const int i = m_next++;
        if (i >= count() || m_stopping)
            return;
        readIfWaiting(i);
    }
}

bool PageFileReader::take(int i, SceneState *state)
{
    Slot &slot = *m_slots[size_t(i)];
    if (!readIfWaiting(i)) {
        QMutexLocker lock(&m_mutex);
        while (slot.state != Done)
            m_done.wait(&m_mutex);
    }
    if (m_shared && !m_shared->fits(slot.cost)) {
        // Beyond what the pages before it left: read again, the shared allowance cut where it ends.
        slot.record = SceneState();
        slot.ok = readSceneStateFile(slot.path, &slot.record, m_shared);
    } else if (m_shared) {
        m_shared->take(slot.cost);
    }
    *state = std::move(slot.record);
    slot.record = SceneState();
    return slot.ok;
}
