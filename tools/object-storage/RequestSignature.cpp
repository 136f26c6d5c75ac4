#include "RequestSignature.h"

#include "LocalServer.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <set>

namespace {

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

std::string hmacSha1Base64(const std::string &key, const std::string &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(data.data()), data.size(), md,
         &len);
    return LocalServer::base64(std::string(reinterpret_cast<char *>(md), len));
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

} // namespace

RequestSignature::RequestSignature(std::string keyId, std::string secret, int maxSkewSeconds)
    : m_keyId(std::move(keyId))
    , m_secret(std::move(secret))
    , m_maxSkewSeconds(maxSkewSeconds)
{}

std::string RequestSignature::stringToSign(const httplib::Request &req, const StorageFolder::Target &t)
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

bool RequestSignature::check(const httplib::Request &req, const StorageFolder::Target &t, bool publicBucket,
                             StorageXml::Error *error) const
{
    const std::string auth = req.get_header_value("Authorization");
    if (auth.empty()) {
        if ((req.method == "GET" || req.method == "HEAD") && publicBucket &&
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
    if (id != m_keyId) {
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
    if (std::labs(long(std::time(nullptr) - when)) > m_maxSkewSeconds) {
        *error = {403, "RequestTimeTooSkewed",
                  "The difference between the request time and the current time is too large."};
        return false;
    }
    const std::string expected = hmacSha1Base64(m_secret, stringToSign(req, t));
    if (CRYPTO_memcmp(expected.data(), signature.data(), std::min(expected.size(), signature.size())) != 0 ||
        expected.size() != signature.size()) {
        *error = {403, "SignatureDoesNotMatch",
                  "The request signature we calculated does not match the signature you provided."};
        return false;
    }
    return true;
}
