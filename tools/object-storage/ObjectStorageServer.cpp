#include "ObjectStorageServer.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sstream>
#include <thread>
#include <tinyxml2.h>

namespace fs = std::filesystem;

namespace {

// Smallest size of a part that is not the last of its upload.
const uint64_t kMinPartSize = 102400;
// Largest object (or part) one PUT stores, as the service takes them.
const long long kMaxObjectSize = 5LL << 30;
// Largest request document (the list of parts that completes an upload).
const long long kMaxRequestXml = 2 << 20;

// Query parameters that take part in the V1 signature.
const std::set<std::string> &signedSubResources()
{
    static const std::set<std::string> s = {"acl",
                                            "uploads",
                                            "location",
                                            "cors",
                                            "logging",
                                            "website",
                                            "referer",
                                            "lifecycle",
                                            "delete",
                                            "append",
                                            "tagging",
                                            "objectMeta",
                                            "uploadId",
                                            "partNumber",
                                            "security-token",
                                            "position",
                                            "img",
                                            "style",
                                            "styleName",
                                            "replication",
                                            "replicationProgress",
                                            "replicationLocation",
                                            "cname",
                                            "bucketInfo",
                                            "comp",
                                            "qos",
                                            "live",
                                            "status",
                                            "vod",
                                            "startTime",
                                            "endTime",
                                            "symlink",
                                            "x-oss-process",
                                            "response-content-type",
                                            "response-content-language",
                                            "response-expires",
                                            "response-cache-control",
                                            "response-content-disposition",
                                            "response-content-encoding"};
    return s;
}

std::string hex(const unsigned char *d, size_t n, bool upper)
{
    static const char *lo = "0123456789abcdef";
    static const char *up = "0123456789ABCDEF";
    const char *digits = upper ? up : lo;
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[d[i] >> 4];
        out += digits[d[i] & 15];
    }
    return out;
}

// Bytes of a hex string; invalid digits count as zero.
std::string unhex(const std::string &text)
{
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
    };
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += char(digit(text[i]) << 4 | digit(text[i + 1]));
    return out;
}

std::string md5Hex(const std::string &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
    return hex(md, len, true);
}

std::string hmacSha1Base64(const std::string &key, const std::string &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(data.data()), data.size(), md,
         &len);
    return LocalServer::base64(std::string(reinterpret_cast<char *>(md), len));
}

std::string tag(const std::string &name, const std::string &value)
{
    return "<" + name + ">" + LocalServer::escapeMarkup(value) + "</" + name + ">";
}

std::string gmtNow()
{
    char buf[64];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return buf;
}

bool parseHttpDate(const std::string &text, std::time_t *out)
{
    std::tm tm{};
    const char *end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end || *end != '\0')
        return false;
    *out = timegm(&tm);
    return true;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool isIpHost(const std::string &host)
{
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(uint8_t(c)) || c == '.'; });
}

std::string readFile(const std::string &path, bool *ok)
{
    std::ifstream f(path, std::ios::binary);
    *ok = bool(f);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string param(const httplib::Request &req, const std::string &name)
{
    return req.has_param(name.c_str()) ? req.get_param_value(name.c_str()) : std::string();
}

} // namespace

ObjectStorageServer::ObjectStorageServer(LocalServer &server, Options options)
    : m_server(server)
    , m_options(std::move(options))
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
    std::error_code ec;
    for (const auto &b : m_buckets)
        fs::create_directories(fs::path(root) / b, ec);
    fs::create_directories(fs::path(root) / ".oss-tmp", ec);
    fs::create_directories(fs::path(root) / ".oss-uploads", ec);
    fs::create_directories(fs::path(root) / ".oss-meta", ec);

    m_server.addControl("oss-fault", [this](const httplib::Request &req, httplib::Response &res) {
        bool ok = false;
        Json::Value v = LocalServer::parseJson(req.body, &ok);
        if (!ok || !v.isObject() || !v.isMember("failPart")) {
            res.status = 400;
            return;
        }
        PartFault f;
        f.partNumber = v["failPart"].asInt();
        f.mode = v.get("mode", "status").asString();
        f.count = v.get("count", 1).asInt();
        std::lock_guard<std::mutex> lock(m_faultMutex);
        m_partFaults.push_back(f);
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
        std::lock_guard<std::mutex> lock(m_faultMutex);
        m_partFaults.clear();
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
    Reply error;
    if (resolveTarget(req, &t, &error) && authorize(req, t, &error) && partTargetExists(req, t, &error))
        return true;
    // Refused on its head alone: logged and subject to the faults as any request, its body never taken.
    const std::string requestId = newId(12);
    res.set_header("x-oss-request-id", requestId);
    res.set_header("Server", "BraskoLocalOSS");
    std::string postFault;
    if (!m_server.preHandle(req, res, &postFault, 0))
        sendError(res, error, requestId);
    return false;
}

bool ObjectStorageServer::partTargetExists(const httplib::Request &req, const Target &t, Reply *error) const
{
    if (req.method != "PUT" || !req.has_param("partNumber") || !req.has_param("uploadId"))
        return true;
    if (!uploadMatches(param(req, "uploadId"), t)) {
        *error = {404, "NoSuchUpload", "The specified upload does not exist."};
        return false;
    }
    const int number = std::atoi(param(req, "partNumber").c_str());
    if (number < 1 || number > 10000) {
        *error = {400, "InvalidArgument", "Part number must be an integer between 1 and 10000."};
        return false;
    }
    return true;
}

std::string ObjectStorageServer::newId(size_t bytes) const
{
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(&raw[0]), int(bytes));
    return hex(reinterpret_cast<const unsigned char *>(raw.data()), raw.size(), true);
}

void ObjectStorageServer::handleUpload(const httplib::Request &req, httplib::Response &res,
                                       const httplib::ContentReader &reader)
{
    // Parts count as in flight from their first byte to the answer.
    const bool isPart = req.method == "PUT" && req.has_param("partNumber") && req.has_param("uploadId");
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
    body.path = (fs::path(m_server.root()) / ".oss-tmp" / newId(8)).string();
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
        body.etag = "\"" + hex(md, len, true) + "\"";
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
    const std::string requestId = newId(12);
    res.set_header("x-oss-request-id", requestId);
    res.set_header("Server", "BraskoLocalOSS");

    std::string postFault;
    if (m_server.preHandle(req, res, &postFault, body ? (long long)body->size : -1))
        return;

    Target t;
    Reply error;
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
    const std::string &m = req.method;
    if (t.key.empty()) {
        sendError(res, {400, "InvalidObjectName", "Operations on a bucket itself are not supported here."}, requestId);
        return;
    }
    if (m == "GET" && req.has_param("uploadId"))
        listParts(req, res, t);
    else if (m == "GET" || m == "HEAD") {
        getObject(req, res, t, postFault);
        return; // the streaming answer applies its own faults
    } else if (m == "PUT" && req.has_param("partNumber") && req.has_param("uploadId"))
        uploadPart(req, res, t, body ? *body : noBody);
    else if (m == "PUT")
        putObject(req, res, t, body ? *body : noBody);
    else if (m == "POST" && req.has_param("uploads"))
        initiateUpload(req, res, t);
    else if (m == "POST" && req.has_param("uploadId"))
        completeUpload(req, res, t);
    else if (m == "DELETE" && req.has_param("uploadId"))
        abortUpload(req, res, t);
    else if (m == "DELETE")
        deleteObject(res, t);
    else
        sendError(res, {405, "MethodNotAllowed", "The specified method is not allowed against this resource."},
                  requestId);
    m_server.postHandle(postFault, req, res);
}

bool ObjectStorageServer::resolveTarget(const httplib::Request &req, Target *t, Reply *error) const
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

std::string ObjectStorageServer::stringToSign(const httplib::Request &req, const Target &t) const
{
    std::map<std::string, std::string> ossHeaders;
    for (const auto &h : req.headers) {
        const std::string name = lower(h.first);
        if (name.rfind("x-oss-", 0) == 0)
            ossHeaders[name] = h.second;
    }
    std::string s = req.method + "\n" + req.get_header_value("Content-MD5") + "\n" +
                    req.get_header_value("Content-Type") + "\n" + req.get_header_value("Date") + "\n";
    for (const auto &h : ossHeaders)
        s += h.first + ":" + h.second + "\n";
    s += "/" + t.bucket + "/" + t.key;
    std::map<std::string, std::string> sub;
    for (const auto &p : req.params)
        if (signedSubResources().count(p.first))
            sub[p.first] = p.second;
    char sep = '?';
    for (const auto &p : sub) {
        s += sep + p.first;
        if (!p.second.empty())
            s += "=" + p.second;
        sep = '&';
    }
    return s;
}

bool ObjectStorageServer::authorize(const httplib::Request &req, const Target &t, Reply *error) const
{
    const std::string auth = req.get_header_value("Authorization");
    if (auth.empty()) {
        if ((req.method == "GET" || req.method == "HEAD") && m_publicBuckets.count(t.bucket) &&
            !req.has_param("uploadId"))
            return true;
        *error = {403, "AccessDenied", "You have no right to access this object because of bucket acl."};
        return false;
    }
    const auto colon = auth.rfind(':');
    if (auth.rfind("OSS ", 0) != 0 || colon == std::string::npos) {
        *error = {400, "InvalidArgument", "Authorization header is invalid."};
        return false;
    }
    const std::string id = auth.substr(4, colon - 4);
    const std::string signature = auth.substr(colon + 1);
    if (id != m_options.keyId) {
        *error = {403, "InvalidAccessKeyId", "The OSS Access Key Id you provided does not exist in our records."};
        return false;
    }
    std::time_t when = 0;
    const std::string date = req.get_header_value("Date");
    if (date.empty()) {
        *error = {403, "AccessDenied", "The Date header is missing."};
        return false;
    }
    if (!parseHttpDate(date, &when)) {
        *error = {400, "InvalidArgument", "The Date header is not a valid HTTP date."};
        return false;
    }
    if (std::labs(long(std::time(nullptr) - when)) > m_options.maxSkewSeconds) {
        *error = {403, "RequestTimeTooSkewed",
                  "The difference between the request time and the current time is too large."};
        return false;
    }
    const std::string expected = hmacSha1Base64(m_options.keySecret, stringToSign(req, t));
    if (CRYPTO_memcmp(expected.data(), signature.data(), std::min(expected.size(), signature.size())) != 0 ||
        expected.size() != signature.size()) {
        *error = {403, "SignatureDoesNotMatch",
                  "The request signature we calculated does not match the signature you provided."};
        return false;
    }
    return true;
}

void ObjectStorageServer::sendError(httplib::Response &res, const Reply &error, const std::string &requestId) const
{
    res.status = error.status;
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>" + tag("Code", error.code) +
                       tag("Message", error.message) + tag("RequestId", requestId) + tag("HostId", m_server.host());
    for (const auto &d : error.details)
        body += tag(d.first, d.second);
    body += "</Error>\n";
    res.set_content(body, "application/xml");
}

std::string ObjectStorageServer::objectPath(const Target &t) const
{
    return (fs::path(m_server.root()) / t.bucket / t.key).string();
}

std::string ObjectStorageServer::metaPath(const Target &t) const
{
    return (fs::path(m_server.root()) / ".oss-meta" / t.bucket / t.key).string();
}

std::string ObjectStorageServer::uploadDir(const std::string &uploadId) const
{
    return (fs::path(m_server.root()) / ".oss-uploads" / uploadId).string();
}

bool ObjectStorageServer::storeFile(const std::string &path, const std::string &data, std::string *etag) const
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string tmp = (fs::path(m_server.root()) / ".oss-tmp" / newId(8)).string();
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(data.data(), std::streamsize(data.size()));
        if (!f.good())
            return false;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    if (etag)
        *etag = "\"" + md5Hex(data) + "\"";
    return true;
}

bool ObjectStorageServer::moveInto(const std::string &from, const std::string &path) const
{
    std::error_code ec;
    if (from.empty())
        return false;
    fs::create_directories(fs::path(path).parent_path(), ec);
    fs::rename(from, path, ec);
    return !ec;
}

void ObjectStorageServer::fail(httplib::Response &res, const Reply &error) const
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
    if (fs::is_directory(objectPath(t), ec) || !moveInto(body.path, objectPath(t)) ||
        !storeFile(metaPath(t), metaJson(req, body.etag), nullptr)) {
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
    const std::string path = objectPath(t);
    if (!fs::is_regular_file(path, ec)) {
        fail(res, {404, "NoSuchKey", "The specified key does not exist."});
        return;
    }
    const uint64_t size = fs::file_size(path, ec);
    bool ok = false;
    Json::Value meta = LocalServer::parseJson(readFile(metaPath(t), &ok), &ok);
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
    if (fs::is_regular_file(objectPath(t), ec))
        fs::remove(objectPath(t), ec);
    fs::remove(metaPath(t), ec);
    res.status = 204;
}

void ObjectStorageServer::initiateUpload(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    const std::string id = newId(16);
    Json::Value info(Json::objectValue);
    info["bucket"] = t.bucket;
    info["key"] = t.key;
    info["contentType"] = req.get_header_value("Content-Type");
    info["contentDisposition"] = req.get_header_value("Content-Disposition");
    std::error_code ec;
    fs::create_directories(uploadDir(id), ec);
    if (ec || !storeFile(uploadDir(id) + "/info.json", LocalServer::toJson(info), nullptr)) {
        fail(res, {500, "InternalError", "The upload could not be created."});
        return;
    }
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InitiateMultipartUploadResult>" +
                        tag("Bucket", t.bucket) + tag("Key", t.key) + tag("UploadId", id) +
                        "</InitiateMultipartUploadResult>\n",
                    "application/xml");
}

bool ObjectStorageServer::uploadMatches(const std::string &uploadId, const Target &t) const
{
    if (uploadId.empty() || uploadId.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    bool ok = false;
    Json::Value info = LocalServer::parseJson(readFile(uploadDir(uploadId) + "/info.json", &ok), &ok);
    return ok && info.isObject() && info["bucket"].asString() == t.bucket && info["key"].asString() == t.key;
}

bool ObjectStorageServer::takePartFault(int partNumber, std::string *mode)
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    for (auto &f : m_partFaults) {
        if (f.partNumber == partNumber && f.count != 0) {
            if (f.count > 0)
                --f.count;
            *mode = f.mode;
            return true;
        }
    }
    return false;
}

void ObjectStorageServer::uploadPart(const httplib::Request &req, httplib::Response &res, const Target &t,
                                     const Body &body)
{
    const std::string id = param(req, "uploadId");
    const int number = std::atoi(param(req, "partNumber").c_str());
    if (!uploadMatches(id, t)) {
        fail(res, {404, "NoSuchUpload", "The specified upload does not exist."});
        return;
    }
    if (number < 1 || number > 10000) {
        fail(res, {400, "InvalidArgument", "Part number must be an integer between 1 and 10000."});
        return;
    }
    std::string faultMode;
    if (takePartFault(number, &faultMode)) {
        if (faultMode == "cut") {
            res.status = 200;
            res.set_content_provider(16, "application/xml", [](size_t, size_t, httplib::DataSink &) { return false; });
        } else {
            fail(res, {500, "InternalError", "Part upload failed (injected)."});
        }
        return;
    }
    if (!moveInto(body.path, uploadDir(id) + "/" + std::to_string(number) + ".part") ||
        !storeFile(uploadDir(id) + "/" + std::to_string(number) + ".etag", body.etag, nullptr)) {
        fail(res, {500, "InternalError", "The part could not be stored."});
        return;
    }
    res.set_header("ETag", body.etag);
    res.status = 200;
}

void ObjectStorageServer::listParts(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    const std::string id = param(req, "uploadId");
    if (!uploadMatches(id, t)) {
        fail(res, {404, "NoSuchUpload", "The specified upload does not exist."});
        return;
    }
    const int marker = std::atoi(param(req, "part-number-marker").c_str());
    int maxParts = req.has_param("max-parts") ? std::atoi(param(req, "max-parts").c_str()) : 1000;
    if (maxParts <= 0 || maxParts > 1000)
        maxParts = 1000;
    std::map<int, std::pair<std::string, uint64_t>> parts;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(uploadDir(id), ec)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".part")
            continue;
        const int n = std::atoi(name.c_str());
        bool ok = false;
        const std::string etag = readFile(uploadDir(id) + "/" + std::to_string(n) + ".etag", &ok);
        if (n > marker && ok)
            parts[n] = {etag, fs::file_size(e.path(), ec)};
    }
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListPartsResult>" + tag("Bucket", t.bucket) +
                       tag("Key", t.key) + tag("UploadId", id) + tag("PartNumberMarker", std::to_string(marker)) +
                       tag("MaxParts", std::to_string(maxParts));
    int count = 0, last = marker;
    bool truncated = false;
    std::string items;
    for (const auto &p : parts) {
        if (count == maxParts) {
            truncated = true;
            break;
        }
        items += "<Part>" + tag("PartNumber", std::to_string(p.first)) + tag("LastModified", gmtNow()) +
                 tag("ETag", p.second.first) + tag("Size", std::to_string(p.second.second)) + "</Part>";
        last = p.first;
        ++count;
    }
    body += tag("NextPartNumberMarker", std::to_string(last)) + tag("IsTruncated", truncated ? "true" : "false") +
            items + "</ListPartsResult>\n";
    res.set_content(body, "application/xml");
}

void ObjectStorageServer::completeUpload(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    std::lock_guard<std::mutex> lock(m_completeMutex);
    const std::string id = param(req, "uploadId");
    if (!uploadMatches(id, t)) {
        fail(res, {404, "NoSuchUpload", "The specified upload does not exist."});
        return;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(req.body.data(), req.body.size()) != tinyxml2::XML_SUCCESS ||
        !doc.FirstChildElement("CompleteMultipartUpload")) {
        fail(res, {400, "MalformedXML", "The XML you provided was not well-formed."});
        return;
    }
    struct Listed
    {
        int number;
        std::string etag;
        uint64_t size;
    };
    std::vector<Listed> parts;
    for (auto *p = doc.FirstChildElement("CompleteMultipartUpload")->FirstChildElement("Part"); p;
         p = p->NextSiblingElement("Part")) {
        auto *n = p->FirstChildElement("PartNumber");
        auto *e = p->FirstChildElement("ETag");
        const int number = n && n->GetText() ? std::atoi(n->GetText()) : 0;
        const std::string etag = e && e->GetText() ? e->GetText() : "";
        if (!parts.empty() && number <= parts.back().number) {
            fail(res, {400, "InvalidPartOrder", "The list of parts was not in ascending order."});
            return;
        }
        // Each listed part must be stored, under exactly the ETag its upload answered.
        const std::string base = uploadDir(id) + "/" + std::to_string(number);
        bool ok = false;
        const std::string stored = number >= 1 && number <= 10000 ? readFile(base + ".etag", &ok) : std::string();
        std::error_code ec;
        const uint64_t size = ok ? fs::file_size(base + ".part", ec) : 0;
        if (!ok || ec || stored != etag) {
            fail(res, {400, "InvalidPart",
                       "One or more of the specified parts could not be found or the specified entity tag might "
                       "not have matched the part's entity tag."});
            return;
        }
        parts.push_back({number, etag, size});
    }
    if (parts.empty()) {
        fail(res, {400, "MalformedXML", "The XML you provided was not well-formed."});
        return;
    }
    // Every part but the last must reach the minimum part size; the upload stays open otherwise.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].size < kMinPartSize) {
            Reply small{400, "EntityTooSmall", "Your proposed upload smaller than the minimum allowed size."};
            small.details = {{"MinSizeAllowed", std::to_string(kMinPartSize)},
                             {"ProposedSize", std::to_string(parts[i].size)},
                             {"PartNumber", std::to_string(parts[i].number)}};
            fail(res, small);
            return;
        }
    }
    // The multipart ETag: MD5 of the parts' binary MD5 digests, then "-" and the part count.
    std::string digests;
    for (const auto &p : parts)
        digests += unhex(p.etag.substr(1, p.etag.size() - 2));
    const std::string etag = "\"" + md5Hex(digests) + "-" + std::to_string(parts.size()) + "\"";

    // Joins the parts into a temporary file, then moves it into place.
    std::error_code ec;
    const std::string tmp = (fs::path(m_server.root()) / ".oss-tmp" / newId(8)).string();
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        std::vector<char> buf(1 << 20);
        for (const auto &p : parts) {
            std::ifstream in(uploadDir(id) + "/" + std::to_string(p.number) + ".part", std::ios::binary);
            while (in) {
                in.read(buf.data(), std::streamsize(buf.size()));
                out.write(buf.data(), in.gcount());
            }
        }
        out.flush();
        if (!out.good()) {
            fs::remove(tmp, ec);
            fail(res, {500, "InternalError", "The object could not be stored."});
            return;
        }
    }
    bool ok = false;
    Json::Value info = LocalServer::parseJson(readFile(uploadDir(id) + "/info.json", &ok), &ok);
    Json::Value meta(Json::objectValue);
    meta["etag"] = etag;
    meta["contentType"] = info.get("contentType", "").asString();
    meta["contentDisposition"] = info.get("contentDisposition", "").asString();
    if (fs::is_directory(objectPath(t), ec) || !moveInto(tmp, objectPath(t)) ||
        !storeFile(metaPath(t), LocalServer::toJson(meta), nullptr)) {
        fs::remove(tmp, ec);
        fail(res, {500, "InternalError", "The object could not be stored."});
        return;
    }
    fs::remove_all(uploadDir(id), ec);
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CompleteMultipartUploadResult>" +
                        tag("Location", "/" + t.bucket + "/" + t.key) + tag("Bucket", t.bucket) + tag("Key", t.key) +
                        tag("ETag", etag) + "</CompleteMultipartUploadResult>\n",
                    "application/xml");
}

void ObjectStorageServer::abortUpload(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    const std::string id = param(req, "uploadId");
    if (!uploadMatches(id, t)) {
        fail(res, {404, "NoSuchUpload", "The specified upload does not exist."});
        return;
    }
    std::error_code ec;
    fs::remove_all(uploadDir(id), ec);
    res.status = 204;
}
