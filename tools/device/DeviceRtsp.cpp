#include "DeviceRtsp.h"

#include <cstdio>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <iostream>

DeviceRtsp::~DeviceRtsp()
{
    if (m_loop) {
        g_main_loop_quit(m_loop);
        if (m_thread.joinable())
            m_thread.join();
        g_main_loop_unref(m_loop);
    }
    for (GstRTSPServer *s : m_servers)
        g_object_unref(s);
    if (m_context)
        g_main_context_unref(m_context);
}

bool DeviceRtsp::addServer(const std::string &host, int port, const std::string &mount, const std::string &pattern,
                           int width, int height)
{
    GstRTSPServer *server = gst_rtsp_server_new();
    m_servers.push_back(server);
    gst_rtsp_server_set_address(server, host.c_str());
    const std::string service = std::to_string(port);
    gst_rtsp_server_set_service(server, service.c_str());

    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    const std::string launch = "( videotestsrc is-live=true pattern=" + pattern +
                               " ! video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                               ",framerate=15/1"
                               " ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 bitrate=" +
                               std::to_string(width * height >= 1280 * 720 ? 4000 : 400) +
                               " ! video/x-h264,profile=baseline ! rtph264pay name=pay0 pt=96 config-interval=1 )";
    gst_rtsp_media_factory_set_launch(factory, launch.c_str());
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, mount.c_str(), factory);
    g_object_unref(mounts);

    if (gst_rtsp_server_attach(server, m_context) == 0) {
        std::cerr << "device-simulator: cannot serve RTSP on " << host << ":" << port << "\n";
        return false;
    }
    return true;
}

bool DeviceRtsp::start(const std::string &host, int filmPort, int streamBase, const std::string &filmSize)
{
    gst_init(nullptr, nullptr);
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    int width = 320, height = 180;
    if (std::sscanf(filmSize.c_str(), "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 3840 ||
        height > 2160 || width % 2 || height % 2) {
        std::cerr << "device-simulator: --film-size wants an even WxH up to 3840x2160\n";
        return false;
    }
    if (!addServer(host, filmPort, "/film", "ball", width, height))
        return false;
    for (int n = 0; n <= 6; ++n)
        if (!addServer(host, streamBase + 1000 * n, "/sd_stream" + std::to_string(n), "smpte horizontal-speed=4", 320,
                       180))
            return false;
    m_thread = std::thread([this] {
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
    return true;
}
