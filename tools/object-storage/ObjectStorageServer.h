#pragma once

#include "LocalServer.h"
#include "MultipartUploads.h"
#include "RequestSignature.h"
#include "StorageFolder.h"
#include "StorageXml.h"

#include <atomic>
#include <set>
#include <string>

// An object-storage service over a folder (StorageFolder), speaking the OSS REST protocol with
// V1 header signatures (RequestSignature): PUT, GET, HEAD, DELETE of objects, multipart uploads
// (MultipartUploads), error XML with request ids, and anonymous reads of public-read buckets. A
// request with a body is judged on its head (signature, size, the upload of a part) before a
// byte of the body is read; an upload is stored only once its whole body has come.
//
// Server-specific control endpoints (POST, JSON):
//   /__control/oss-fault  <- {failPart: N, mode: "status"|"cut", count: 1}
//   /__control/oss-stats  -> {partsInFlight, maxPartsInFlight}; {"reset":true} clears the maximum
class ObjectStorageServer
{
public:
    struct Options
    {
        std::string keyId = "BRASKOLOCALKEY01";
        std::string keySecret = "BraskoLocalSecret0123456789abc";
        std::string buckets = "brasko,braskosave";
        std::string publicBuckets = "braskosave";
        int maxSkewSeconds = 15 * 60;
    };

    ObjectStorageServer(LocalServer &server, Options options);
    bool install();

private:
    using Target = StorageFolder::Target;
    using Error = StorageXml::Error;

    // An uploaded body, already streamed into a file of the temporary folder.
    struct Body
    {
        std::string path;
        std::string etag;
        uint64_t size = 0;
    };

    // The head of a request with a body, before a byte of the body is read: its target, its
    // signature and, for a part, its upload. False: refused, with res holding the error.
    bool admit(const httplib::Request &req, httplib::Response &res);
    void handle(const httplib::Request &req, httplib::Response &res, const Body *body);
    void handleUpload(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void dispatch(const httplib::Request &req, httplib::Response &res, const Target &t, const std::string &postFault,
                  const std::string &requestId, const Body *body);
    bool resolveTarget(const httplib::Request &req, Target *t, Error *error) const;
    bool authorize(const httplib::Request &req, const Target &t, Error *error) const;

    void putObject(const httplib::Request &req, httplib::Response &res, const Target &t, const Body &body);
    void getObject(const httplib::Request &req, httplib::Response &res, const Target &t, const std::string &postFault);
    void deleteObject(httplib::Response &res, const Target &t);

    void sendError(httplib::Response &res, const Error &error, const std::string &requestId) const;
    // sendError with the request id already set on the answer.
    void fail(httplib::Response &res, const Error &error) const;

    LocalServer &m_server;
    Options m_options;
    std::set<std::string> m_buckets;
    std::set<std::string> m_publicBuckets;
    StorageFolder m_folder;
    RequestSignature m_signature;
    MultipartUploads m_uploads;

    std::atomic<int> m_partsInFlight{0};
    std::atomic<int> m_maxPartsInFlight{0};
};
