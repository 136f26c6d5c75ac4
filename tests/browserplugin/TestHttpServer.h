#pragma once

// A local HTTP or HTTPS server on 127.0.0.1 for the plug-in's tests, with one route per case:
// /ok (200 with a length), /partial (206), /forbidden, /missing, /error (403, 404, 500), /nolength
// (chunked), /slow (a byte every 100 ms), /half (a length of 100000, half of it at once, then a byte
// every 100 ms), /hang (no answer until the server stops), /drop (a length of 100000, then the
// connection closes after 1000 bytes), /redirect (302 to /ok), /away (302 to /ok on the host name
// "localhost"), /loop (302 to itself), and under /files/ the files added with serve(), or with
// serveTrickle() one byte a second. Headers of every request are kept.
#include <atomic>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TestHttpServer
{
public:
    // With a certificate and key (PEM files) the server speaks https.
    explicit TestHttpServer(const std::string &certFile = {}, const std::string &keyFile = {})
    {
        if (certFile.empty())
            m_server = std::make_unique<httplib::Server>();
        else
            m_server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
        m_scheme = certFile.empty() ? "http" : "https";
        httplib::Server &s = *m_server;
        s.Get("/ok", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_content(body(), "application/octet-stream");
        });
        s.Get("/partial", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.status = 206;
            res.set_content(body(), "application/octet-stream");
        });
        for (const auto &route :
             {std::make_pair("/forbidden", 403), std::make_pair("/missing", 404), std::make_pair("/error", 500)}) {
            const int status = route.second;
            s.Get(route.first, [this, status](const httplib::Request &req, httplib::Response &res) {
                record(req);
                res.status = status;
                res.set_content("no", "text/plain");
            });
        }
        s.Get("/nolength", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t offset, httplib::DataSink &sink) {
                                                 const std::string all = body();
                                                 if (offset >= all.size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const size_t n = std::min<size_t>(65536, all.size() - offset);
                                                 return sink.write(all.data() + offset, n);
                                             });
        });
        s.Get("/slow", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_content_provider(size_t(100000), "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink &sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                         return !m_stopping && sink.write("x", 1);
                                     });
        });
        s.Get("/half", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_content_provider(size_t(100000), "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset == 0)
                                             return sink.write(std::string(50000, 'h').data(), 50000);
                                         std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                         return !m_stopping && sink.write("h", 1);
                                     });
        });
        s.Get("/hang", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            while (!m_stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            res.status = 500;
        });
        s.Get("/drop", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_content_provider(size_t(100000), "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset >= 1000)
                                             return false;
                                         const std::string part(1000, 'd');
                                         return sink.write(part.data(), part.size());
                                     });
        });
        s.Get("/redirect", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_redirect("/ok");
        });
        s.Get("/away", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_redirect(m_scheme + "://localhost:" + std::to_string(m_port) + "/ok");
        });
        s.Get("/loop", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_redirect("/loop");
        });
        s.Get(R"(/files/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            std::lock_guard<std::mutex> guard(m_mutex);
            const auto trickled = m_trickled.find(req.matches[1]);
            if (trickled != m_trickled.end()) {
                const std::string bytes = trickled->second;
                res.set_content_provider(bytes.size(), "application/octet-stream",
                                         [this, bytes](size_t offset, size_t, httplib::DataSink &sink) {
                                             for (int i = 0; i < 50 && !m_stopping; ++i)
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                             return !m_stopping && sink.write(bytes.data() + offset, 1);
                                         });
                return;
            }
            const auto it = m_files.find(req.matches[1]);
            if (it == m_files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        m_port = s.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~TestHttpServer()
    {
        m_stopping = true;
        m_server->stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    void setBody(const std::string &bytes)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_body = bytes;
    }
    void serve(const std::string &name, const std::string &bytes)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_files[name] = bytes;
    }
    void serveTrickle(const std::string &name, const std::string &bytes)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_trickled[name] = bytes;
    }
    // The headers of the last request to a path ("" when none came).
    httplib::Headers lastHeaders(const std::string &path)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_headers[path];
    }
    int requests(const std::string &path)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_counts[path];
    }

private:
    std::string body()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_body;
    }
    void record(const httplib::Request &req)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_headers[req.path] = req.headers;
        ++m_counts[req.path];
    }

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_scheme;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::string m_body = std::string(1000, 'b');
    std::map<std::string, std::string> m_files;
    std::map<std::string, std::string> m_trickled;
    std::map<std::string, httplib::Headers> m_headers;
    std::map<std::string, int> m_counts;
};
