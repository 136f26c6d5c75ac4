#include "HvDownloadMessageQueue.h"

HvDownloadMessageQueue::HvDownloadMessageQueue()
    : m_timer(this)
{}

HvDownloadMessageQueue::~HvDownloadMessageQueue() = default;

void HvDownloadMessageQueue::OnMessage(int, int) {}

void HvDownloadMessageQueue::Post(int type, int id)
{
    m_messages.push_back(uint64_t(uint32_t(type)) | (uint64_t(uint32_t(id)) << 32));
    if (!m_timer.IsArmed())
        m_timer.SetTimer(50);
}

void HvDownloadMessageQueue::DispatchMessages()
{
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (!m_messages.empty()) {
        const uint64_t message = m_messages.front();
        m_messages.pop_front();
        OnMessage(int(uint32_t(message)), int(uint32_t(message >> 32)));
    }
    m_dispatching = false;
}

void HvDownloadMessageQueue::CTimerGetMessage::OnNotify()
{
    KillTimer();
    m_queue->DispatchMessages();
}
