#include "DeviceRtsp.h"

#include <cstdio>
#include <cstring>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <iostream>

namespace {

// The film picture carries the wall clock at which it was made, so that a test can tell
// how far behind live a player shows it: 32 cells in two rows of 16 across the top,
// each w/16 x h/16, white for 1 and black for 0, the most significant bit first: 24 bits
// of the time in 10 ms steps since the epoch (modulo 2^24), then 8 check bits.
void stampClock(GstBuffer *buffer, int width, int height)
{
    // I420 as the source lays it out: Y, then U and V at half size, rows of 4-byte multiples.
    const int yStride = GST_ROUND_UP_4(width);
    const int cStride = GST_ROUND_UP_4(GST_ROUND_UP_2(width) / 2);
    const gsize uOffset = gsize(yStride) * GST_ROUND_UP_2(height);
    const gsize vOffset = uOffset + gsize(cStride) * (GST_ROUND_UP_2(height) / 2);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE))
        return;
    if (map.size >= vOffset + gsize(cStride) * (GST_ROUND_UP_2(height) / 2)) {
        const guint32 units = guint32(g_get_real_time() / 10000) & 0xFFFFFF;
        const guint32 check = (units ^ (units >> 8) ^ (units >> 16) ^ 0x5A) & 0xFF;
        const guint32 code = (units << 8) | check;
        const int cellW = width / 16;
        const int cellH = height / 16;
        for (int bit = 0; bit < 32; ++bit) {
            const guint8 luma = (code >> (31 - bit)) & 1 ? 235 : 16;
            const int x0 = (bit % 16) * cellW;
            const int y0 = (bit / 16) * cellH;
            for (int y = y0; y < y0 + cellH; ++y)
                std::memset(map.data + gsize(y) * yStride + x0, luma, gsize(cellW));
        }
        for (int y = 0; y < cellH; ++y) { // no colour under the cells
            std::memset(map.data + uOffset + gsize(y) * cStride, 128, gsize(cStride));
            std::memset(map.data + vOffset + gsize(y) * cStride, 128, gsize(cStride));
        }
    }
    gst_buffer_unmap(buffer, &map);
}

GstPadProbeReturn onFilmPicture(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    int width = 0, height = 0;
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        gst_caps_unref(caps);
    }
    if (width >= 16 && height >= 16) {
        GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        stampClock(buffer, width, height);
    }
    return GST_PAD_PROBE_OK;
}

void onFilmConfigure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer)
{
    GstElement *bin = gst_rtsp_media_get_element(media);
    if (GstElement *src = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "picture")) {
        GstPad *pad = gst_element_get_static_pad(src, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onFilmPicture, nullptr, nullptr);
        gst_object_unref(pad);
        gst_object_unref(src);
    }
    gst_object_unref(bin);
}

} // namespace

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
                           int width, int height, bool clock)
{
    GstRTSPServer *server = gst_rtsp_server_new();
    m_servers.push_back(server);
    gst_rtsp_server_set_address(server, host.c_str());
    const std::string service = std::to_string(port);
    gst_rtsp_server_set_service(server, service.c_str());

    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    const std::string launch = "( videotestsrc name=picture is-live=true pattern=" + pattern +
                               " ! video/x-raw,format=I420,width=" + std::to_string(width) +
                               ",height=" + std::to_string(height) +
                               ",framerate=15/1"
                               " ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 bitrate=" +
                               std::to_string(width * height >= 1280 * 720 ? 4000 : 400) +
                               " ! video/x-h264,profile=baseline ! rtph264pay name=pay0 pt=96 config-interval=1 )";
    gst_rtsp_media_factory_set_launch(factory, launch.c_str());
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    if (clock)
        g_signal_connect(factory, "media-configure", G_CALLBACK(onFilmConfigure), nullptr);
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
    if (!addServer(host, filmPort, "/film", "ball", width, height, true))
        return false;
    for (int n = 0; n <= 6; ++n)
        if (!addServer(host, streamBase + 1000 * n, "/sd_stream" + std::to_string(n), "smpte horizontal-speed=4", 320,
                       180, false))
            return false;
    m_thread = std::thread([this] {
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
    return true;
}
