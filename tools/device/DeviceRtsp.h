#pragma once

#include <string>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GstRTSPServer GstRTSPServer;

// The device's live streams: the composed picture on <filmPort>/film and channel n on
// <streamBase + 1000 n>/sd_stream<n>, n = 0..6, each a moving H.264 test picture. The film
// picture shows the wall clock at which it was made in a row of cells at its top.
class DeviceRtsp
{
public:
    DeviceRtsp() = default;
    ~DeviceRtsp();

    // The film stream is filmSize ("WxH"); the sub-streams stay 320x180.
    bool start(const std::string &host, int filmPort, int streamBase, const std::string &filmSize = "320x180");

private:
    bool addServer(const std::string &host, int port, const std::string &mount, const std::string &pattern, int width,
                   int height, bool clock);

    GMainContext *m_context = nullptr;
    GMainLoop *m_loop = nullptr;
    std::vector<GstRTSPServer *> m_servers;
    std::thread m_thread;
};
