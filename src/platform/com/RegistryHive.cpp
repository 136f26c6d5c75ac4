#include "RegistryHive.h"

#include "RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *const kMagic = "BRASKO-HIVE 1";
// A hive holds registration records: a few kilobytes.
static const size_t kMaxHiveBytes = 16 << 20;

RegistryHive::RegistryHive(Which which)
    : m_which(which)
{}

std::string RegistryHive::filePath() const
{
    const char *dir = std::getenv("BRASKO_WINREG_DIR");
    if (dir && *dir)
        return std::string(dir) + (m_which == Machine ? "/machine.hive" : "/user.hive");
    if (m_which == Machine)
        return "/var/lib/brasko/winreg/machine.hive";
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base =
        (config && *config) ? config : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
    return base + "/brasko/winreg/user.hive";
}

std::string RegistryHive::lower(const std::string &path)
{
    std::string out = path;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

bool RegistryHive::exists(const Keys &keys, const std::string &path)
{
    return path.empty() || keys.count(lower(path)) > 0;
}

bool RegistryHive::create(Keys &keys, const std::string &path)
{
    bool created = false;
    size_t pos = 0;
    while (pos <= path.size() && !path.empty()) {
        const size_t next = path.find('\\', pos);
        const std::string part = path.substr(0, next);
        const std::string low = lower(part);
        if (!keys.count(low)) {
            keys[low].path = part;
            created = true;
        }
        if (next == std::string::npos)
            break;
        pos = next + 1;
    }
    return created;
}

std::vector<std::string> RegistryHive::subkeys(const Keys &keys, const std::string &path)
{
    std::vector<std::string> out;
    const std::string prefix = path.empty() ? std::string() : lower(path) + "\\";
    for (auto it = keys.lower_bound(prefix); it != keys.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        const std::string rest = it->first.substr(prefix.size());
        if (!rest.empty() && rest.find('\\') == std::string::npos)
            out.push_back(it->second.path.substr(prefix.size()));
    }
    return out;
}

void RegistryHive::removeTree(Keys &keys, const std::string &path)
{
    const std::string low = lower(path);
    keys.erase(low);
    const std::string prefix = low + "\\";
    auto it = keys.lower_bound(prefix);
    while (it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0)
        it = keys.erase(it);
}

// Names and paths are written with spaces, '%' and line breaks escaped, after a ':' so that an
// empty name survives.
static std::string escape(const std::string &s)
{
    std::string out = ":";
    for (unsigned char c : s) {
        if (c == '%' || c <= ' ' || c == 0x7F) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

static bool unescape(const std::string &s, std::string *out)
{
    if (s.empty() || s[0] != ':')
        return false;
    out->clear();
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size())
                return false;
            const std::string hex = s.substr(i + 1, 2);
            char *end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (*end)
                return false;
            out->push_back(char(v));
            i += 2;
        } else {
            out->push_back(s[i]);
        }
    }
    return true;
}

static std::string toHex(const std::vector<uint8_t> &data)
{
    if (data.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

static bool fromHex(const std::string &s, std::vector<uint8_t> *out)
{
    out->clear();
    if (s == "-")
        return true;
    if (s.size() % 2)
        return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        char *end = nullptr;
        const std::string byte = s.substr(i, 2);
        const long v = std::strtol(byte.c_str(), &end, 16);
        if (*end)
            return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

int RegistryHive::lock(bool exclusive) const
{
    const std::string file = filePath();
    const std::string dir = file.substr(0, file.rfind('/'));
    // The folder is made when missing (parents included).
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/')
            mkdir(dir.substr(0, pos).c_str(), 0755);
    }
    const int fd = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (exclusive)
            return -1;
        // A reader without write access to the folder reads without the lock file.
        return -2;
    }
    while (flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

LONG RegistryHive::load(Keys *keys) const
{
    keys->clear();
    std::string text;
    RegularFile::Standing standing = RegularFile::Regular;
    // A missing hive is an empty one, and so is one this user may not read; what is not a
    // regular file, or is too large to be one, is no hive.
    if (!RegularFile::read(filePath().c_str(), RegularFile::RefuseLinks, kMaxHiveBytes, &text, &standing))
        return standing == RegularFile::Missing || standing == RegularFile::Unreadable ? ERROR_SUCCESS : ERROR_BADDB;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line))
        return ERROR_SUCCESS;
    if (line != kMagic)
        return ERROR_BADDB;
    Key *current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "K") {
            std::string esc, path;
            fields >> esc;
            if (!unescape(esc, &path) || path.empty())
                return ERROR_BADDB;
            create(*keys, path);
            current = &(*keys)[lower(path)];
        } else if (tag == "V" && current) {
            std::string esc, hex;
            Value v;
            fields >> esc >> v.type >> hex;
            if (!fields || !unescape(esc, &v.name) || !fromHex(hex, &v.data))
                return ERROR_BADDB;
            current->values.push_back(v);
        } else {
            return ERROR_BADDB;
        }
    }
    return ERROR_SUCCESS;
}

LONG RegistryHive::read(Keys *keys) const
{
    const int fd = lock(false);
    if (fd == -1)
        return ERROR_ACCESS_DENIED;
    const LONG rc = load(keys);
    if (fd >= 0)
        close(fd);
    return rc;
}

LONG RegistryHive::begin(Transaction *t)
{
    t->lockFd = lock(true);
    if (t->lockFd < 0)
        return ERROR_ACCESS_DENIED;
    const LONG rc = load(&t->keys);
    if (rc != ERROR_SUCCESS) {
        end(*t);
        return rc;
    }
    return ERROR_SUCCESS;
}

void RegistryHive::end(Transaction &t)
{
    if (t.lockFd >= 0)
        close(t.lockFd);
    t.lockFd = -1;
}

LONG RegistryHive::commit(const Transaction &t)
{
    std::string text = std::string(kMagic) + "\n";
    for (const auto &entry : t.keys) {
        text += "K " + escape(entry.second.path) + "\n";
        for (const Value &v : entry.second.values)
            text += "V " + escape(v.name) + " " + std::to_string(v.type) + " " + toHex(v.data) + "\n";
    }
    const std::string file = filePath();
    const std::string tmp = file + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return ERROR_ACCESS_DENIED;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return ERROR_WRITE_FAULT;
        }
        done += size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        unlink(tmp.c_str());
        return ERROR_WRITE_FAULT;
    }
    if (rename(tmp.c_str(), file.c_str()) != 0) {
        unlink(tmp.c_str());
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}
