#pragma once

#include "StorageFolder.h"
#include "StorageXml.h"

#include <functional>
#include <httplib.h>
#include <json/json.h>
#include <mutex>
#include <string>
#include <vector>

// Multipart uploads of the storage: initiate, upload part, list parts, complete, abort. As the
// service does, it refuses a part of an upload it does not hold, parts listed out of order or
// under other ETags than their uploads answered, and parts but the last under the minimum size.
// Tests make uploads of a part number fail (addFault).
class MultipartUploads
{
public:
    using Target = StorageFolder::Target;
    using Error = StorageXml::Error;
    // Smallest size of a part that is not the last of its upload.
    static constexpr uint64_t kMinPartSize = 102400;

    // fail answers an error of the storage.
    MultipartUploads(const StorageFolder &folder, std::function<void(httplib::Response &, const Error &)> fail);

    // The part's upload is one of this object and its number one of the service's, as a part's
    // head is judged before its body is taken, and again when it is stored.
    bool partTarget(const httplib::Request &req, const Target &t, Error *error) const;

    void initiate(const httplib::Request &req, httplib::Response &res, const Target &t);
    // bodyPath: the part, written to a temporary file; etag: its quoted MD5.
    void uploadPart(const httplib::Request &req, httplib::Response &res, const Target &t, const std::string &bodyPath,
                    const std::string &etag);
    void listParts(const httplib::Request &req, httplib::Response &res, const Target &t);
    void complete(const httplib::Request &req, httplib::Response &res, const Target &t);
    void abort(const httplib::Request &req, httplib::Response &res, const Target &t);

    // {failPart: N, mode: "status"|"cut", count: 1}: the next count uploads of part N fail with
    // a 500, or with an answer cut short. False when v is none.
    bool addFault(const Json::Value &v);
    void clearFaults();

private:
    struct PartFault
    {
        int partNumber = 0;
        std::string mode;
        int count = 0;
    };

    bool matches(const std::string &uploadId, const Target &t) const;
    bool takeFault(int partNumber, std::string *mode);

    const StorageFolder &m_folder;
    std::function<void(httplib::Response &, const Error &)> m_fail;
    std::mutex m_faultMutex;
    std::vector<PartFault> m_faults;
    std::mutex m_completeMutex;
};
