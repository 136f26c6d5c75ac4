#pragma once

#include "HqTimerNotify.h"

#include <cstdint>
#include <deque>

// Download messages (type in the low 32 bits, download id in the high 32 bits) posted on the owner's
// thread and delivered to OnMessage in order by a one-shot 50 ms timer, never nested.
class HvDownloadMessageQueue
{
public:
    enum MessageType { Connected = 0, Data = 1, Finished = 2 };

    HvDownloadMessageQueue();
    virtual ~HvDownloadMessageQueue();
    virtual void OnMessage(int type, int id);

    void Post(int type, int id);
    void DispatchMessages();

private:
    class CTimerGetMessage : public HqTimerNotify
    {
    public:
        explicit CTimerGetMessage(HvDownloadMessageQueue *queue)
            : m_queue(queue)
        {}
        void OnNotify() override;

    private:
        HvDownloadMessageQueue *m_queue;
    };

    std::deque<uint64_t> m_messages;
    bool m_dispatching = false;
    CTimerGetMessage m_timer;
};
