#include "DeviceFiles.h"

#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Files up to this size are answered from memory, so the fault modes that reshape a
// body (cut, slow) apply to them; larger ones stream from the disk.
constexpr off_t kInMemoryLimit = 16 << 20;
constexpr size_t kChunk = 4 << 20;

struct Fd
{
    explicit Fd(int f)
        : fd(f)
    {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

bool safeRelative(const std::string &path)
{
    std::stringstream ss(path);
    std::string seg;
    while (std::getline(ss, seg, '/'))
        if (seg == "..")
            return false;
    return true;
}

} // namespace

DeviceFiles::DeviceFiles(std::string root, std::function<bool()> chunked)
    : m_server("device-files")
    , m_root(std::move(root))
    , m_chunked(std::move(chunked))
{
    m_server.http().set_tcp_nodelay(true);
    m_server.get("/(.*)", [this](const httplib::Request &q, httplib::Response &r) { serve(q, r); });
}

DeviceFiles::~DeviceFiles()
{
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool DeviceFiles::start(const std::string &host, int port)
{
    if (m_server.bind(host, port) < 0) {
        std::cerr << "device-simulator: cannot listen on " << host << ":" << port << "\n";
        return false;
    }
    m_thread = std::thread([this] { m_server.serve(); });
    return true;
}

void DeviceFiles::serve(const httplib::Request &req, httplib::Response &res)
{
    const std::string rel = req.matches[1];
    struct stat st
    {};
    const std::string full = m_root + "/" + rel;
    if (m_root.empty() || rel.empty() || !safeRelative(rel) || ::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        res.status = 404;
        res.set_content("<html><body>404 Not Found</body></html>", "text/html");
        return;
    }
    auto fd = std::make_shared<Fd>(::open(full.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd->fd < 0) {
        res.status = 403;
        return;
    }
    const size_t size = size_t(st.st_size);
    if (m_chunked()) {
        // No Content-Length: the body is sent in chunks, a short pause between them as a
        // device streaming from its card gives (the client sees the body arrive over time).
        res.set_chunked_content_provider("video/mp4", [fd, size](size_t offset, httplib::DataSink &sink) {
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            std::vector<char> buf(std::min(kChunk, size - offset));
            const ssize_t n = buf.empty() ? 0 : ::pread(fd->fd, buf.data(), buf.size(), off_t(offset));
            if (n > 0)
                sink.write(buf.data(), size_t(n));
            if (n <= 0 || offset + size_t(n) >= size)
                sink.done();
            return n >= 0;
        });
        return;
    }
    if (st.st_size <= kInMemoryLimit) {
        std::string body(size, '\0');
        if (size && ::pread(fd->fd, &body[0], size, 0) != ssize_t(size)) {
            res.status = 500;
            return;
        }
        res.set_content(std::move(body), "video/mp4");
        return;
    }
    auto buf = std::make_shared<std::vector<char>>(kChunk);
    res.set_content_provider(size, "video/mp4", [fd, buf](size_t offset, size_t length, httplib::DataSink &sink) {
        const ssize_t n = ::pread(fd->fd, buf->data(), std::min(kChunk, length), off_t(offset));
        if (n <= 0)
            return false;
        return sink.write(buf->data(), size_t(n));
    });
}
