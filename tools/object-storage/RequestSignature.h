#pragma once

#include "StorageFolder.h"
#include "StorageXml.h"

#include <httplib.h>
#include <string>

// The V1 header signature of a storage request: "Authorization: OSS <key id>:<signature>", the
// base64 HMAC-SHA1 of the string to sign under the key secret, with a Date within the allowed
// skew. A GET or HEAD of a public bucket needs none.
class RequestSignature
{
public:
    RequestSignature(std::string keyId, std::string secret, int maxSkewSeconds);

    // False with the error the service answers.
    bool check(const httplib::Request &req, const StorageFolder::Target &t, bool publicBucket,
               StorageXml::Error *error) const;

    // Method, Content-MD5, Content-Type, Date, the x-oss- headers and the resource with its signed
    // sub-resources, one a line.
    static std::string stringToSign(const httplib::Request &req, const StorageFolder::Target &t);

private:
    std::string m_keyId;
    std::string m_secret;
    int m_maxSkewSeconds;
};
