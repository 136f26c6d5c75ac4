#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>

struct AVPacket;

// A queue of demultiplexed packets between two threads, under its own mutex. With a
// capacity (live sources), a source that outruns its decoder empties the queue, which
// refills from the next key frame, so the picture stays current instead of falling
// behind. Capacity 0: unbounded (the reader of a file holds back instead).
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
    // Keeps the newest key packet and what follows it; with none queued, drops everything
    // and takes nothing before the next key packet.
    void keepFromLastKey();
    // The time stamp (pts, else dts) of the newest packet; AV_NOPTS_VALUE when none has one.
    qint64 newestTimestamp() const;
    void setCapacity(size_t capacity);
    size_t size() const;
    size_t dropped() const;
    void wakeAll();

private:
    void clearLocked();

    size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<AVPacket *> m_packets;
    bool m_waitKey = false;
    size_t m_dropped = 0;
};
