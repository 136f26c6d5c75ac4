#include "PacketQueue.h"

#include <algorithm>
#include <chrono>
#include <iterator>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

PacketQueue::PacketQueue(size_t capacity)
    : m_capacity(capacity)
{}

PacketQueue::~PacketQueue()
{
    clear();
}

bool PacketQueue::push(AVPacket *packet)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool key = packet->flags & AV_PKT_FLAG_KEY;
    if (m_capacity > 0 && m_packets.size() >= m_capacity) {
        m_dropped += m_packets.size();
        clearLocked();
        m_waitKey = true;
    }
    if (m_waitKey && !key) {
        ++m_dropped;
        av_packet_free(&packet);
        return false;
    }
    m_waitKey = false;
    m_packets.push_back(packet);
    m_ready.notify_one();
    return true;
}

AVPacket *PacketQueue::pop(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_packets.empty())
        m_ready.wait_for(lock, std::chrono::milliseconds(timeoutMs));
    if (m_packets.empty())
        return nullptr;
    AVPacket *p = m_packets.front();
    m_packets.pop_front();
    return p;
}

void PacketQueue::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    clearLocked();
}

void PacketQueue::keepFromLastKey()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = std::find_if(m_packets.rbegin(), m_packets.rend(),
                                  [](const AVPacket *p) { return p->flags & AV_PKT_FLAG_KEY; });
    if (key == m_packets.rend()) {
        m_dropped += m_packets.size();
        clearLocked();
        m_waitKey = true;
        return;
    }
    const auto first = std::prev(key.base());
    for (auto it = m_packets.begin(); it != first; ++it) {
        AVPacket *p = *it;
        av_packet_free(&p);
        ++m_dropped;
    }
    m_packets.erase(m_packets.begin(), first);
}

qint64 PacketQueue::newestTimestamp() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_packets.rbegin(); it != m_packets.rend(); ++it) {
        const AVPacket *p = *it;
        if (p->pts != AV_NOPTS_VALUE)
            return p->pts;
        if (p->dts != AV_NOPTS_VALUE)
            return p->dts;
    }
    return AV_NOPTS_VALUE;
}

void PacketQueue::clearLocked()
{
    for (AVPacket *p : m_packets)
        av_packet_free(&p);
    m_packets.clear();
}

void PacketQueue::setCapacity(size_t capacity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capacity = capacity;
}

size_t PacketQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets.size();
}

size_t PacketQueue::dropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

void PacketQueue::wakeAll()
{
    m_ready.notify_all();
}
