#pragma once

#include "SocketOwner.h"

#include <chrono>
#include <httplib.h>
#include <vector>

// One connection as the server library reads and writes it, held to the bounds of the request
// under way: a deadline for the whole request, set when it starts and once more when its head
// ends (from the body it declares), never moved by the bytes that arrive; at most so many bytes
// of head and of body. Past a bound reads fail and the library's own answer is dropped:
// answerFailure() then tells the peer what happened, and the connection ends.
class RequestStream : public httplib::Stream
{
public:
    using Clock = std::chrono::steady_clock;
    enum class Failure
    {
        None,
        TimedOut,     // 408
        HeadTooLarge, // 431
        BodyTooLarge, // 413
    };

    // peer, own: the connection's ends. wake: turns readable when the server halts; every wait
    // ends then.
    RequestStream(int sock, SocketOwner::Endpoint peer, SocketOwner::Endpoint own, int wake,
                  std::chrono::milliseconds readWait, std::chrono::milliseconds writeWait);

    // Waits up to idle for the first byte of the next request; false when the peer closed or
    // stayed quiet, or the server halts.
    bool awaitRequest(std::chrono::milliseconds idle);
    // A request has begun: its head may be headBytes long, and the whole request takes until deadline.
    void beginRequest(Clock::time_point deadline, long long headBytes);
    // Its head is in. bodyBytes: what its body may read (-1: it has none, reads end at once);
    // extra: the time added to the deadline for them.
    void beginBody(long long bodyBytes, std::chrono::milliseconds extra);
    void endRequest();

    Failure failure() const { return m_failure; }
    // The answer to the failure, sent without waiting on the peer.
    void answerFailure();
    // Ends a connection whose request was refused with its body unread: what the peer still
    // sends is taken and dropped for a moment (at most most and bytes), so that the close does
    // not reset the connection under the answer before the peer has read it.
    void linger(std::chrono::milliseconds most, long long bytes);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    int socket() const override { return m_sock; }

private:
    enum class Phase
    {
        Idle,
        Head,
        Body,
    };
    // Reads more into the buffer: >0 bytes, 0 at the peer's end, -1 on a failure or a halt.
    ssize_t fill();
    // Polls the socket for events (and the wake descriptor) up to ms: >0 ready, 0 quiet, -1 halt or error.
    int wait(short events, long long ms) const;

    int m_sock;
    SocketOwner::Endpoint m_peer;
    SocketOwner::Endpoint m_own;
    int m_wake;
    std::chrono::milliseconds m_readWait;
    std::chrono::milliseconds m_writeWait;

    std::vector<char> m_buffer;
    size_t m_offset = 0;
    size_t m_size = 0;

    Phase m_phase = Phase::Idle;
    bool m_noBody = false;
    long long m_left = 0; // bytes the phase may still read
    Clock::time_point m_deadline;
    Failure m_failure = Failure::None;
};
