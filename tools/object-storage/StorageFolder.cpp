#include "StorageFolder.h"

#include <filesystem>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sstream>

namespace fs = std::filesystem;

StorageFolder::StorageFolder(std::string root)
    : m_root(std::move(root))
{}

void StorageFolder::create(const std::set<std::string> &buckets) const
{
    std::error_code ec;
    for (const auto &b : buckets)
        fs::create_directories(fs::path(m_root) / b, ec);
    fs::create_directories(fs::path(m_root) / ".oss-tmp", ec);
    fs::create_directories(fs::path(m_root) / ".oss-uploads", ec);
    fs::create_directories(fs::path(m_root) / ".oss-meta", ec);
}

std::string StorageFolder::objectPath(const Target &t) const
{
    return (fs::path(m_root) / t.bucket / t.key).string();
}

std::string StorageFolder::metaPath(const Target &t) const
{
    return (fs::path(m_root) / ".oss-meta" / t.bucket / t.key).string();
}

std::string StorageFolder::uploadDir(const std::string &uploadId) const
{
    return (fs::path(m_root) / ".oss-uploads" / uploadId).string();
}

std::string StorageFolder::temporary() const
{
    return (fs::path(m_root) / ".oss-tmp" / newId(8)).string();
}

bool StorageFolder::storeFile(const std::string &path, const std::string &data, std::string *etag) const
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string tmp = temporary();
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

bool StorageFolder::moveInto(const std::string &from, const std::string &path) const
{
    std::error_code ec;
    if (from.empty())
        return false;
    fs::create_directories(fs::path(path).parent_path(), ec);
    fs::rename(from, path, ec);
    return !ec;
}

std::string StorageFolder::newId(size_t bytes)
{
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(&raw[0]), int(bytes));
    return hex(reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
}

std::string StorageFolder::hex(const unsigned char *d, size_t n)
{
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[d[i] >> 4];
        out += digits[d[i] & 15];
    }
    return out;
}

std::string StorageFolder::md5Hex(const std::string &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
    return hex(md, len);
}

std::string StorageFolder::readFile(const std::string &path, bool *ok)
{
    std::ifstream f(path, std::ios::binary);
    *ok = bool(f);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
