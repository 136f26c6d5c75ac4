#include "ObjectStorageServer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <openssl/evp.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Largest object (or part) one PUT stores, as the service takes them.
const long long kMaxObjectSize = 5LL << 30;
// Largest request document (the list of parts that completes an upload).
const long long kMaxRequestXml = 2 << 20;

bool isIpHost(const std::string &host)
{
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(uint8_t(c)) || c == '.'; });
}

bool isPartUpload(const httplib::Request &req)
{
    return req.method == "PUT" && req.has_param("partNumber") && req.has_param("uploadId");
}

} // namespace

ObjectStorageServer::ObjectStorageServer(LocalServer &server, Options options)
    : m_server(server)
    , m_options(std::move(options))
    , m_folder(server.root())
    , m_signature(m_options.keyId, m_options.keySecret, m_options.maxSkewSeconds)
    , m_uploads(m_folder, [this](httplib::Response &res, const Error &error) { fail(res, error); })
{
    auto split = [](const std::string &list, std::set<std::string> *out) {
        std::stringstream ss(list);
        std::string item;
        while (std::getline(ss, item, ','))
            if (!item.empty())
                out->insert(item);
    };
    split(m_options.buckets, &m_buckets);
    split(m_options.publicBuckets, &m_publicBuckets);
}

bool ObjectStorageServer::install()
{
    const std::string root = m_server.root();
    if (root.empty()) {
        std::cerr << "object-storage: --root is required\n";
        return false;
    }
    m_folder.create(m_buckets);

    m_server.addControl("oss-fault", [this](const httplib::Request &req, httplib::Response &res) {
        bool ok = false;
        const Json::Value fault = LocalServer::parseJson(req.body, &ok);
        if (!ok || !m_uploads.addFault(fault)) {
            res.status = 400;
            return;
        }
        res.set_content("{}", "application/json");
    });
    m_server.addControl("oss-stats", [this](const httplib::Request &req, httplib::Response &res) {
        Json::Value v(Json::objectValue);
        v["partsInFlight"] = m_partsInFlight.load();
        v["maxPartsInFlight"] = m_maxPartsInFlight.load();
        bool ok = false;
        Json::Value in = LocalServer::parseJson(req.body, &ok);
        if (ok && in.isObject() && in.get("reset", false).asBool())
            m_maxPartsInFlight = 0;
        res.set_content(LocalServer::toJson(v), "application/json");
    });
    m_server.onReset([this] {
        m_uploads.clearFaults();
        m_maxPartsInFlight = 0;
    });

    const std::string any = R"(/(?!__control/).*)";
    auto h = [this](const httplib::Request &req, httplib::Response &res) { handle(req, res, nullptr); };
    // What carries a body is signed on its head first: an unsigned body is never read.
    auto signedHead = [this](const httplib::Request &req, httplib::Response &res) { return admit(req, res); };
    m_server.route("GET", any, h, 0);
    // Uploads stream to disk as they arrive: large objects never sit in memory.
    m_server.route("PUT", any,
                   LocalServer::ContentHandler([this](const httplib::Request &req, httplib::Response &res,
                                                      const httplib::ContentReader &reader) {
                       handleUpload(req, res, reader);
                   }),
                   kMaxObjectSize, signedHead);
    m_server.route("POST", any, h, kMaxRequestXml, signedHead);
    m_server.route("DELETE", any, h, LocalServer::kSmallBody, signedHead);
    return true;
}

bool ObjectStorageServer::admit(const httplib::Request &req, httplib::Response &res)
{
    Target t;
    Error error;
    if (resolveTarget(req, &t, &error) && authorize(req, t, &error) &&
        (!isPartUpload(req) || m_uploads.partTarget(req, t, &error)))
        return true;
    // Refused on its head alone: logged and subject to the faults as any request, its body never taken.
    const std::string requestId = StorageFolder::newId(12);
    res.set_header("x-oss-request-id", requestId);
    res.set_header("Server", "BraskoLocalOSS");
    std::string postFault;
    if (!m_server.preHandle(req, res, &postFault, 0))
        sendError(res, error, requestId);
    return false;
}

void ObjectStorageServer::handleUpload(const httplib::Request &req, httplib::Response &res,
                                       const httplib::ContentReader &reader)
{
    // Parts count as in flight from their first byte to the answer.
    const bool isPart = isPartUpload(req);
    struct InFlight
    {
        ObjectStorageServer *s;
        bool on;
        InFlight(ObjectStorageServer *server, bool counted)
            : s(server)
            , on(counted)
        {
            if (!on)
                return;
            const int now = ++s->m_partsInFlight;
            int seen = s->m_maxPartsInFlight.load();
            while (now > seen && !s->m_maxPartsInFlight.compare_exchange_weak(seen, now)) {}
        }
        ~InFlight()
        {
            if (on)
                --s->m_partsInFlight;
        }
    } inFlight(this, isPart);

    Body body;
    body.path = m_folder.temporary();
    std::string head; // the first MiB, for the request log
    bool written = true;
    bool whole = false;
    {
        std::ofstream out(body.path, std::ios::binary | std::ios::trunc);
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> md5(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr);
        whole = reader([&](const char *data, size_t n) {
            out.write(data, std::streamsize(n));
            EVP_DigestUpdate(md5.get(), data, n);
            if (body.size + n <= (1u << 20))
                head.append(data, n);
            body.size += n;
            return true;
        });
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(md5.get(), md, &len);
        body.etag = "\"" + StorageFolder::hex(md, len) + "\"";
        written = out.good();
    }
    httplib::Request logged = req;
    logged.body = body.size <= (1u << 20) ? head : std::string();
    if (!whole) {
        // The body ended short of what it announced: logged with what came, nothing of it kept.
        m_server.logRequest(logged, (long long)body.size);
        res.status = 400;
    } else if (!written) {
        res.status = 500;
    } else {
        handle(logged, res, &body);
    }
    std::error_code ec;
    fs::remove(body.path, ec); // still there when no object took it
}

void ObjectStorageServer::handle(const httplib::Request &req, httplib::Response &res, const Body *body)
{
    const std::string requestId = StorageFolder::newId(12);
    res.set_header("x-oss-request-id", requestId);
    res.set_header("Server", "BraskoLocalOSS");

    std::string postFault;
    if (m_server.preHandle(req, res, &postFault, body ? (long long)body->size : -1))
        return;

    Target t;
    Error error;
    if (!resolveTarget(req, &t, &error) || !authorize(req, t, &error)) {
        sendError(res, error, requestId);
        return;
    }
    dispatch(req, res, t, postFault, requestId, body);
}

void ObjectStorageServer::dispatch(const httplib::Request &req, httplib::Response &res, const Target &t,
                                   const std::string &postFault, const std::string &requestId, const Body *body)
{
    static const Body noBody;
    const Body &taken = body ? *body : noBody;
    const std::string &m = req.method;
    if (t.key.empty()) {
        sendError(res, {400, "InvalidObjectName", "Operations on a bucket itself are not supported here."}, requestId);
        return;
    }
    if (m == "GET" && req.has_param("uploadId"))
        m_uploads.listParts(req, res, t);
    else if (m == "GET" || m == "HEAD") {
        getObject(req, res, t, postFault);
        return; // the streaming answer applies its own faults
    } else if (isPartUpload(req))
        m_uploads.uploadPart(req, res, t, taken.path, taken.etag);
    else if (m == "PUT")
        putObject(req, res, t, taken);
    else if (m == "POST" && req.has_param("uploads"))
        m_uploads.initiate(req, res, t);
    else if (m == "POST" && req.has_param("uploadId"))
        m_uploads.complete(req, res, t);
    else if (m == "DELETE" && req.has_param("uploadId"))
        m_uploads.abort(req, res, t);
    else if (m == "DELETE")
        deleteObject(res, t);
    else
        sendError(res, {405, "MethodNotAllowed", "The specified method is not allowed against this resource."},
                  requestId);
    m_server.postHandle(postFault, req, res);
}

bool ObjectStorageServer::resolveTarget(const httplib::Request &req, Target *t, Error *error) const
{
    std::string host = req.get_header_value("Host");
    host = host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
    std::string path = req.path;
    std::string bucket;
    const auto dot = host.find('.');
    if (!isIpHost(host) && dot != std::string::npos && m_buckets.count(host.substr(0, dot))) {
        bucket = host.substr(0, dot); // virtual-hosted style
        t->key = path.size() > 1 ? path.substr(1) : std::string();
    } else {
        const auto slash = path.find('/', 1);
        bucket = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        t->key = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    }
    t->bucket = bucket;
    if (!m_buckets.count(bucket)) {
        *error = {404, "NoSuchBucket", "The specified bucket does not exist."};
        return false;
    }
    // Keys name files below the bucket folder: refuse anything that could leave it.
    std::stringstream ss(t->key);
    std::string seg;
    bool bad = t->key.find('\0') != std::string::npos || t->key.find('\\') != std::string::npos ||
               (!t->key.empty() && (t->key.front() == '/' || t->key.back() == '/')) || t->key.size() > 1023;
    while (!bad && std::getline(ss, seg, '/'))
        bad = seg.empty() || seg == "." || seg == "..";
    if (bad) {
        *error = {400, "InvalidObjectName", "The specified object name is not valid."};
        return false;
    }
    return true;
}

bool ObjectStorageServer::authorize(const httplib::Request &req, const Target &t, Error *error) const
{
    return m_signature.check(req, t, m_publicBuckets.count(t.bucket) != 0, error);
}

void ObjectStorageServer::sendError(httplib::Response &res, const Error &error, const std::string &requestId) const
{
    res.status = error.status;
    res.set_content(StorageXml::error(error, requestId, m_server.host()), "application/xml");
}

void ObjectStorageServer::fail(httplib::Response &res, const Error &error) const
{
    sendError(res, error, res.get_header_value("x-oss-request-id"));
}

static std::string metaJson(const httplib::Request &req, const std::string &etag)
{
    Json::Value meta(Json::objectValue);
    meta["etag"] = etag;
    meta["contentType"] = req.get_header_value("Content-Type");
    meta["contentDisposition"] = req.get_header_value("Content-Disposition");
    return LocalServer::toJson(meta);
}

void ObjectStorageServer::putObject(const httplib::Request &req, httplib::Response &res, const Target &t,
                                    const Body &body)
{
    std::error_code ec;
    if (fs::is_directory(m_folder.objectPath(t), ec) || !m_folder.moveInto(body.path, m_folder.objectPath(t)) ||
        !m_folder.storeFile(m_folder.metaPath(t), metaJson(req, body.etag), nullptr)) {
        fail(res, {500, "InternalError", "The object could not be stored."});
        return;
    }
    res.set_header("ETag", body.etag);
    res.status = 200;
}

void ObjectStorageServer::getObject(const httplib::Request &req, httplib::Response &res, const Target &t,
                                    const std::string &postFault)
{
    std::error_code ec;
    const std::string path = m_folder.objectPath(t);
    if (!fs::is_regular_file(path, ec)) {
        fail(res, {404, "NoSuchKey", "The specified key does not exist."});
        return;
    }
    const uint64_t size = fs::file_size(path, ec);
    bool ok = false;
    Json::Value meta = LocalServer::parseJson(StorageFolder::readFile(m_folder.metaPath(t), &ok), &ok);
    if (ok && meta.isObject()) {
        res.set_header("ETag", meta.get("etag", "").asString());
        if (!meta.get("contentDisposition", "").asString().empty())
            res.set_header("Content-Disposition", meta["contentDisposition"].asString());
    }
    std::string type = ok && meta.isObject() ? meta.get("contentType", "").asString() : std::string();
    if (type.empty())
        type = "application/octet-stream";
    res.status = 200;
    if (req.method == "HEAD") {
        res.set_header("Content-Length", std::to_string(size));
        return;
    }
    const std::string mode = postFault.substr(0, postFault.find(':'));
    const int pauseMs =
        postFault.empty() ? 0 : std::max(1, std::atoi(postFault.substr(postFault.find(':') + 1).c_str()));
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    auto buffer = std::make_shared<std::vector<char>>(256 * 1024);
    res.set_content_provider(
        size_t(size), type, [file, buffer, size, mode, pauseMs](size_t offset, size_t length, httplib::DataSink &sink) {
            size_t chunk = std::min(length, buffer->size());
            if (mode == "cut") {
                // Announces the whole length, sends half of it, then drops the connection.
                const size_t half = size_t(size / 2);
                if (offset >= half)
                    return false;
                chunk = std::min(chunk, half - offset);
            } else if (mode == "slow") {
                chunk = std::min<size_t>(chunk, 4096);
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
            file->seekg(std::streamoff(offset));
            file->read(buffer->data(), std::streamsize(chunk));
            const auto got = file->gcount();
            if (got <= 0)
                return false;
            return sink.write(buffer->data(), size_t(got));
        });
    // The other modes replace the answer as they do for every request.
    if (!mode.empty() && mode != "cut" && mode != "slow")
        m_server.postHandle(postFault, req, res);
}

void ObjectStorageServer::deleteObject(httplib::Response &res, const Target &t)
{
    std::error_code ec;
    if (fs::is_regular_file(m_folder.objectPath(t), ec))
        fs::remove(m_folder.objectPath(t), ec);
    fs::remove(m_folder.metaPath(t), ec);
    res.status = 204;
}
