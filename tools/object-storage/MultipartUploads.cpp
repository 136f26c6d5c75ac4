#include "MultipartUploads.h"

#include "LocalServer.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <tinyxml2.h>

namespace fs = std::filesystem;

namespace {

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

std::string gmtNow()
{
    char buf[64];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return buf;
}

std::string param(const httplib::Request &req, const std::string &name)
{
    return req.has_param(name.c_str()) ? req.get_param_value(name.c_str()) : std::string();
}

} // namespace

MultipartUploads::MultipartUploads(const StorageFolder &folder,
                                   std::function<void(httplib::Response &, const Error &)> fail)
    : m_folder(folder)
    , m_fail(std::move(fail))
{}

bool MultipartUploads::addFault(const Json::Value &v)
{
    if (!v.isObject() || !v.isMember("failPart"))
        return false;
    PartFault f;
    f.partNumber = v["failPart"].asInt();
    f.mode = v.get("mode", "status").asString();
    f.count = v.get("count", 1).asInt();
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faults.push_back(f);
    return true;
}

void MultipartUploads::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faults.clear();
}

void MultipartUploads::initiate(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    const std::string id = StorageFolder::newId(16);
    Json::Value info(Json::objectValue);
    info["bucket"] = t.bucket;
    info["key"] = t.key;
    info["contentType"] = req.get_header_value("Content-Type");
    info["contentDisposition"] = req.get_header_value("Content-Disposition");
    std::error_code ec;
    fs::create_directories(m_folder.uploadDir(id), ec);
    if (ec || !m_folder.storeFile(m_folder.uploadDir(id) + "/info.json", LocalServer::toJson(info), nullptr)) {
        m_fail(res, {500, "InternalError", "The upload could not be created."});
        return;
    }
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InitiateMultipartUploadResult>" +
                        StorageXml::element("Bucket", t.bucket) + StorageXml::element("Key", t.key) + StorageXml::element("UploadId", id) +
                        "</InitiateMultipartUploadResult>\n",
                    "application/xml");
}

bool MultipartUploads::matches(const std::string &uploadId, const Target &t) const
{
    if (uploadId.empty() || uploadId.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    bool ok = false;
    Json::Value info = LocalServer::parseJson(StorageFolder::readFile(m_folder.uploadDir(uploadId) + "/info.json", &ok), &ok);
    return ok && info.isObject() && info["bucket"].asString() == t.bucket && info["key"].asString() == t.key;
}

bool MultipartUploads::takeFault(int partNumber, std::string *mode)
{
    std::lock_guard<std::mutex> lock(m_faultMutex);
    for (auto &f : m_faults) {
        if (f.partNumber == partNumber && f.count != 0) {
            if (f.count > 0)
                --f.count;
            *mode = f.mode;
            return true;
        }
    }
    return false;
}

bool MultipartUploads::partTarget(const httplib::Request &req, const Target &t, Error *error) const
{
    if (!matches(param(req, "uploadId"), t)) {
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

void MultipartUploads::uploadPart(const httplib::Request &req, httplib::Response &res, const Target &t,
                                  const std::string &bodyPath, const std::string &etag)
{
    const std::string id = param(req, "uploadId");
    const int number = std::atoi(param(req, "partNumber").c_str());
    Error error;
    if (!partTarget(req, t, &error)) {
        m_fail(res, error);
        return;
    }
    std::string faultMode;
    if (takeFault(number, &faultMode)) {
        if (faultMode == "cut") {
            res.status = 200;
            res.set_content_provider(16, "application/xml", [](size_t, size_t, httplib::DataSink &) { return false; });
        } else {
            m_fail(res, {500, "InternalError", "Part upload failed (injected)."});
        }
        return;
    }
    if (!m_folder.moveInto(bodyPath, m_folder.uploadDir(id) + "/" + std::to_string(number) + ".part") ||
        !m_folder.storeFile(m_folder.uploadDir(id) + "/" + std::to_string(number) + ".etag", etag, nullptr)) {
        m_fail(res, {500, "InternalError", "The part could not be stored."});
        return;
    }
    res.set_header("ETag", etag);
    res.status = 200;
}

void MultipartUploads::listParts(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    const std::string id = param(req, "uploadId");
    if (!matches(id, t)) {
        m_fail(res, {404, "NoSuchUpload", "The specified upload does not exist."});
        return;
    }
    const int marker = std::atoi(param(req, "part-number-marker").c_str());
    int maxParts = req.has_param("max-parts") ? std::atoi(param(req, "max-parts").c_str()) : 1000;
    if (maxParts <= 0 || maxParts > 1000)
        maxParts = 1000;
    std::map<int, std::pair<std::string, uint64_t>> parts;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(m_folder.uploadDir(id), ec)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".part")
            continue;
        const int n = std::atoi(name.c_str());
        bool ok = false;
        const std::string etag = StorageFolder::readFile(m_folder.uploadDir(id) + "/" + std::to_string(n) + ".etag", &ok);
        if (n > marker && ok)
            parts[n] = {etag, fs::file_size(e.path(), ec)};
    }
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListPartsResult>" + StorageXml::element("Bucket", t.bucket) +
                       StorageXml::element("Key", t.key) + StorageXml::element("UploadId", id) + StorageXml::element("PartNumberMarker", std::to_string(marker)) +
                       StorageXml::element("MaxParts", std::to_string(maxParts));
    int count = 0, last = marker;
    bool truncated = false;
    std::string items;
    for (const auto &p : parts) {
        if (count == maxParts) {
            truncated = true;
            break;
        }
        items += "<Part>" + StorageXml::element("PartNumber", std::to_string(p.first)) + StorageXml::element("LastModified", gmtNow()) +
                 StorageXml::element("ETag", p.second.first) + StorageXml::element("Size", std::to_string(p.second.second)) + "</Part>";
        last = p.first;
        ++count;
    }
    body += StorageXml::element("NextPartNumberMarker", std::to_string(last)) + StorageXml::element("IsTruncated", truncated ? "true" : "false") +
            items + "</ListPartsResult>\n";
    res.set_content(body, "application/xml");
}

void MultipartUploads::complete(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    std::lock_guard<std::mutex> lock(m_completeMutex);
    const std::string id = param(req, "uploadId");
    if (!matches(id, t)) {
        m_fail(res, {404, "NoSuchUpload", "The specified upload does not exist."});
        return;
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(req.body.data(), req.body.size()) != tinyxml2::XML_SUCCESS ||
        !doc.FirstChildElement("CompleteMultipartUpload")) {
        m_fail(res, {400, "MalformedXML", "The XML you provided was not well-formed."});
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
            m_fail(res, {400, "InvalidPartOrder", "The list of parts was not in ascending order."});
            return;
        }
        // Each listed part must be stored, under exactly the ETag its upload answered.
        const std::string base = m_folder.uploadDir(id) + "/" + std::to_string(number);
        bool ok = false;
        const std::string stored = number >= 1 && number <= 10000 ? StorageFolder::readFile(base + ".etag", &ok) : std::string();
        std::error_code ec;
        const uint64_t size = ok ? fs::file_size(base + ".part", ec) : 0;
        if (!ok || ec || stored != etag) {
            m_fail(res, {400, "InvalidPart",
                       "One or more of the specified parts could not be found or the specified entity tag might "
                       "not have matched the part's entity tag."});
            return;
        }
        parts.push_back({number, etag, size});
    }
    if (parts.empty()) {
        m_fail(res, {400, "MalformedXML", "The XML you provided was not well-formed."});
        return;
    }
    // Every part but the last must reach the minimum part size; the upload stays open otherwise.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].size < kMinPartSize) {
            Error small{400, "EntityTooSmall", "Your proposed upload smaller than the minimum allowed size."};
            small.details = {{"MinSizeAllowed", std::to_string(kMinPartSize)},
                             {"ProposedSize", std::to_string(parts[i].size)},
                             {"PartNumber", std::to_string(parts[i].number)}};
            m_fail(res, small);
            return;
        }
    }
    // The multipart ETag: MD5 of the parts' binary MD5 digests, then "-" and the part count.
    std::string digests;
    for (const auto &p : parts)
        digests += unhex(p.etag.substr(1, p.etag.size() - 2));
    const std::string etag = "\"" + StorageFolder::md5Hex(digests) + "-" + std::to_string(parts.size()) + "\"";

    // Joins the parts into a temporary file, then moves it into place.
    std::error_code ec;
    const std::string tmp = m_folder.temporary();
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        std::vector<char> buf(1 << 20);
        for (const auto &p : parts) {
            std::ifstream in(m_folder.uploadDir(id) + "/" + std::to_string(p.number) + ".part", std::ios::binary);
            while (in) {
                in.read(buf.data(), std::streamsize(buf.size()));
                out.write(buf.data(), in.gcount());
            }
        }
        out.flush();
        if (!out.good()) {
            fs::remove(tmp, ec);
            m_fail(res, {500, "InternalError", "The object could not be stored."});
            return;
        }
    }
    bool ok = false;
    Json::Value info = LocalServer::parseJson(StorageFolder::readFile(m_folder.uploadDir(id) + "/info.json", &ok), &ok);
    Json::Value meta(Json::objectValue);
    meta["etag"] = etag;
    meta["contentType"] = info.get("contentType", "").asString();
    meta["contentDisposition"] = info.get("contentDisposition", "").asString();
    if (fs::is_directory(m_folder.objectPath(t), ec) || !m_folder.moveInto(tmp, m_folder.objectPath(t)) ||
        !m_folder.storeFile(m_folder.metaPath(t), LocalServer::toJson(meta), nullptr)) {
        fs::remove(tmp, ec);
        m_fail(res, {500, "InternalError", "The object could not be stored."});
        return;
    }
    fs::remove_all(m_folder.uploadDir(id), ec);
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CompleteMultipartUploadResult>" +
                        StorageXml::element("Location", "/" + t.bucket + "/" + t.key) + StorageXml::element("Bucket", t.bucket) + StorageXml::element("Key", t.key) +
                        StorageXml::element("ETag", etag) + "</CompleteMultipartUploadResult>\n",
                    "application/xml");
}

void MultipartUploads::abort(const httplib::Request &req, httplib::Response &res, const Target &t)
{
    const std::string id = param(req, "uploadId");
    if (!matches(id, t)) {
        m_fail(res, {404, "NoSuchUpload", "The specified upload does not exist."});
        return;
    }
    std::error_code ec;
    fs::remove_all(m_folder.uploadDir(id), ec);
    res.status = 204;
}
