#pragma once

#include "LocalServer.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// An object-storage service over a folder, speaking the OSS REST protocol with
// V1 header signatures: PUT, GET, HEAD, DELETE of objects, multipart uploads
// (initiate, upload part, list parts, complete, abort), error XML with request
// ids, and anonymous reads of public-read buckets. A request with a body is judged
// on its head (signature, size, the upload of a part) before a byte of the body is
// read; an upload is stored only once its whole body has come.
//
// Layout under the root folder:
//   <bucket>/<key>                 object data
//   .oss-meta/<bucket>/<key>       object metadata (JSON)
//   .oss-uploads/<uploadId>/       multipart uploads in progress
//   .oss-tmp/                      files being written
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
    struct Target
    {
        std::string bucket;
        std::string key;
    };
    struct Reply
    {
        using Details = std::vector<std::pair<std::string, std::string>>;
        Reply() = default;
        Reply(int s, std::string c, std::string m, Details d = Details())
            : status(s)
            , code(std::move(c))
            , message(std::move(m))
            , details(std::move(d))
        {}
        int status = 200;
        std::string code;
        std::string message;
        Details details; // more elements of the error XML
    };
    struct PartFault
    {
        int partNumber = 0;
        std::string mode;
        int count = 0;
    };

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
    bool partTargetExists(const httplib::Request &req, const Target &t, Reply *error) const;
    void handle(const httplib::Request &req, httplib::Response &res, const Body *body);
    void handleUpload(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void dispatch(const httplib::Request &req, httplib::Response &res, const Target &t, const std::string &postFault,
                  const std::string &requestId, const Body *body);
    bool resolveTarget(const httplib::Request &req, Target *t, Reply *error) const;
    bool authorize(const httplib::Request &req, const Target &t, Reply *error) const;
    std::string stringToSign(const httplib::Request &req, const Target &t) const;

    void putObject(const httplib::Request &req, httplib::Response &res, const Target &t, const Body &body);
    void getObject(const httplib::Request &req, httplib::Response &res, const Target &t, const std::string &postFault);
    void deleteObject(httplib::Response &res, const Target &t);
    void initiateUpload(const httplib::Request &req, httplib::Response &res, const Target &t);
    void uploadPart(const httplib::Request &req, httplib::Response &res, const Target &t, const Body &body);
    void listParts(const httplib::Request &req, httplib::Response &res, const Target &t);
    void completeUpload(const httplib::Request &req, httplib::Response &res, const Target &t);
    void abortUpload(const httplib::Request &req, httplib::Response &res, const Target &t);

    void sendError(httplib::Response &res, const Reply &error, const std::string &requestId) const;
    // sendError with the request id already set on the answer.
    void fail(httplib::Response &res, const Reply &error) const;
    bool takePartFault(int partNumber, std::string *mode);

    std::string objectPath(const Target &t) const;
    std::string metaPath(const Target &t) const;
    std::string uploadDir(const std::string &uploadId) const;
    bool uploadMatches(const std::string &uploadId, const Target &t) const;
    // Writes data to a temporary file and renames it to path; returns the quoted MD5 ETag.
    bool storeFile(const std::string &path, const std::string &data, std::string *etag) const;
    bool moveInto(const std::string &from, const std::string &path) const;
    std::string newId(size_t bytes) const;

    LocalServer &m_server;
    Options m_options;
    std::set<std::string> m_buckets;
    std::set<std::string> m_publicBuckets;

    std::mutex m_faultMutex;
    std::vector<PartFault> m_partFaults;
    std::mutex m_completeMutex;
    std::atomic<int> m_partsInFlight{0};
    std::atomic<int> m_maxPartsInFlight{0};
};
