#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

struct AVPacket;

// A bounded queue of demultiplexed packets between two threads. When a live source
// outruns its decoder the queue is emptied and refills from the next key frame, so the
// picture stays current instead of falling behind.
class PacketQueue
{
public:
    explicit PacketQueue(size_t capacity);
    ~PacketQueue();
    PacketQueue(const PacketQueue &) = delete;
    PacketQueue &operator=(const PacketQueue &) = delete;

    // Takes ownership of packet. False when it was dropped (waiting for a key frame).
    bool push(AVPacket *packet);
    // Waits up to timeoutMs; nullptr when nothing came. The caller frees the packet.
    AVPacket *pop(int timeoutMs);
    void clear();
    size_t size() const;
    size_t dropped() const;
    void wakeAll();

private:
    void clearLocked();

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<AVPacket *> m_packets;
    bool m_waitKey = false;
    size_t m_dropped = 0;
};
