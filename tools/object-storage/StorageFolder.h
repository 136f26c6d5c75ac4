#pragma once

#include <set>
#include <string>

// The storage's folder:
//   <bucket>/<key>                 object data
//   .oss-meta/<bucket>/<key>       object metadata (JSON)
//   .oss-uploads/<uploadId>/       multipart uploads in progress
//   .oss-tmp/                      files being written
class StorageFolder
{
public:
    // An object: its bucket and its key.
    struct Target
    {
        std::string bucket;
        std::string key;
    };

    explicit StorageFolder(std::string root);
    // Makes the folders of the buckets and of the storage's own files.
    void create(const std::set<std::string> &buckets) const;

    std::string objectPath(const Target &t) const;
    std::string metaPath(const Target &t) const;
    std::string uploadDir(const std::string &uploadId) const;
    // A new name in the folder of files being written.
    std::string temporary() const;

    // Writes data to a temporary file and renames it to path; etag: the quoted MD5 ETag.
    bool storeFile(const std::string &path, const std::string &data, std::string *etag) const;
    // Renames a written file to path, making its folder.
    bool moveInto(const std::string &from, const std::string &path) const;

    // Random hex digits (two per byte): ids of requests, uploads and temporary files.
    static std::string newId(size_t bytes);
    static std::string hex(const unsigned char *d, size_t n);
    static std::string md5Hex(const std::string &data);
    static std::string readFile(const std::string &path, bool *ok);

private:
    std::string m_root;
};
