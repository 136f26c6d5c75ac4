#include "FaultRules.h"

#include "GuardedServer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <zlib.h>

bool FaultRules::add(const Json::Value &v)
{
    if (!v.isObject())
        return false;
    Rule r;
    r.mode = v.get("mode", "status").asString();
    r.path = v.get("path", "").asString();
    r.status = v.get("status", 500).asInt();
    r.body = v.get("body", "").asString();
    r.delayMs = v.get("delayMs", 0).asInt();
    r.count = v.get("count", -1).asInt();
    r.after = v.get("after", 0).asInt();
    r.bytes = v.get("bytes", -1).asInt64();
    r.together = v.get("together", 0).asInt();
    if (r.mode == "gather")
        r.gathering = std::make_shared<Rule::Gathering>();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.push_back(r);
    return true;
}

void FaultRules::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.clear();
    ++m_generation;
}

std::string FaultRules::take(const std::string &path, Rule *rule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (path.rfind(it->path, 0) != 0)
            continue;
        if (it->after > 0) {
            --it->after;
            continue;
        }
        if (it->count == 0)
            continue;
        *rule = *it;
        rule->generation = m_generation;
        if (it->count > 0)
            --it->count;
        return rule->mode;
    }
    return std::string();
}

void FaultRules::sleep(int ms, unsigned generation)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && generation == m_generation)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void FaultRules::gather(const Rule &rule)
{
    Rule::Gathering &g = *rule.gathering;
    std::unique_lock<std::mutex> lock(g.mutex);
    const unsigned long long round = g.round;
    if (++g.waiting >= rule.together) {
        g.waiting = 0;
        ++g.round;
        g.released.notify_all();
        return;
    }
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(rule.delayMs > 0 ? rule.delayMs : 120000);
    // Looks at the rules' generation as sleep() does: a clear ends the wait.
    while (g.round == round && rule.generation == m_generation && std::chrono::steady_clock::now() < end)
        g.released.wait_for(lock, std::chrono::milliseconds(20));
    if (g.round == round)
        --g.waiting; // it goes on alone
}

bool FaultRules::before(const httplib::Request &req, httplib::Response &res, std::string *postFault)
{
    Rule rule;
    const std::string mode = take(req.path, &rule);
    postFault->clear();
    if (mode.empty())
        return false;
    if (mode == "delay") {
        sleep(rule.delayMs, rule.generation);
        return false;
    }
    if (mode == "hang") {
        // Never answers within any client's patience; ends on reset or after the delay.
        sleep(rule.delayMs > 0 ? rule.delayMs : 120000, rule.generation);
        res.status = 503;
        return true;
    }
    if (mode == "gather") {
        gather(rule);
        return false;
    }
    if (mode == "drop") {
        GuardedServer::dropConnection();
        return true;
    }
    if (mode == "status") {
        res.status = rule.status;
        res.set_content(rule.body, "text/plain");
        return true;
    }
    if (mode == "empty") {
        res.status = 200;
        res.set_content("", "text/plain");
        return true;
    }
    // the other modes shape the handler's own answer
    *postFault = mode + ":" + std::to_string(rule.delayMs) + ":" + std::to_string(rule.bytes) + ":" +
                 std::to_string(rule.generation);
    return false;
}

void FaultRules::after(const std::string &postFault, httplib::Response &res)
{
    if (postFault.empty())
        return;
    const size_t first = postFault.find(':');
    const size_t second = postFault.find(':', first + 1);
    const std::string mode = postFault.substr(0, first);
    const int delayMs = std::atoi(postFault.substr(first + 1).c_str());
    const size_t third = postFault.find(':', second + 1);
    const long long bytes = std::atoll(postFault.substr(second + 1).c_str());
    // Taken with the rule, not now: a clear while the handler ran ends the answer as well.
    const unsigned generation = unsigned(std::strtoul(postFault.substr(third + 1).c_str(), nullptr, 10));
    auto body = std::make_shared<std::string>(res.body);
    std::string type = res.get_header_value("Content-Type");
    if (type.empty())
        type = "application/octet-stream";
    res.body.clear();
    res.headers.erase("Content-Type"); // the content provider names it
    if (mode == "cut") {
        // Announces the whole length, sends half of it, then drops the connection.
        res.set_content_provider(body->size(), type, [body](size_t offset, size_t, httplib::DataSink &sink) {
            const size_t half = body->size() / 2;
            if (offset < half)
                sink.write(body->data() + offset, half - offset);
            return offset < half;
        });
    } else if (mode == "slow") {
        const int pause = delayMs > 0 ? delayMs : 200;
        res.set_content_provider(body->size(), type, [body, pause](size_t offset, size_t, httplib::DataSink &sink) {
            const size_t chunk = std::min<size_t>(4096, body->size() - offset);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            sink.write(body->data() + offset, chunk);
            return true;
        });
    } else if (mode == "drip") {
        const int pause = delayMs > 0 ? delayMs : 500;
        auto sent = std::make_shared<long long>(0);
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, pause, bytes, generation, sent](size_t, httplib::DataSink &sink) {
                                             if (bytes >= 0 && *sent >= bytes) {
                                                 sink.done();
                                                 return true;
                                             }
                                             sleep(pause, generation);
                                             if (generation != m_generation || !sink.is_writable())
                                                 return false;
                                             ++*sent;
                                             return sink.write(" ", 1);
                                         });
    } else if (mode == "gzip") {
        auto packed = std::make_shared<std::string>(gzipOfSpaces(bytes > 0 ? bytes : 0));
        res.status = 200;
        res.set_header("Content-Encoding", "gzip");
        // A sized answer: the server library compresses only chunked or whole bodies of its own.
        res.set_content_provider(
            packed->size(), "application/json", [packed](size_t offset, size_t length, httplib::DataSink &sink) {
                return sink.write(packed->data() + offset, std::min(length, packed->size() - offset));
            });
    } else if (mode == "endless") {
        auto block = std::make_shared<std::string>(64 * 1024, ' ');
        res.status = 200;
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, block, generation](size_t, httplib::DataSink &sink) {
                                             if (generation != m_generation || !sink.is_writable())
                                                 return false;
                                             return sink.write(block->data(), block->size());
                                         });
    }
}

std::string FaultRules::gzipOfSpaces(long long bytes)
{
    std::lock_guard<std::mutex> lock(m_gzipMutex);
    const auto known = m_gzipCache.find(bytes);
    if (known != m_gzipCache.end())
        return known->second;
    // One MiB of spaces deflated without history: its blocks can follow one another any number
    // of times, so a stream of any size is made without compressing it.
    const uLong kBlock = 1 << 20;
    const std::string spaces(kBlock, ' ');
    std::string block(deflateBound(nullptr, kBlock) + 64, '\0');
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(spaces.data()));
    z.avail_in = uInt(kBlock);
    z.next_out = reinterpret_cast<Bytef *>(&block[0]);
    z.avail_out = uInt(block.size());
    deflate(&z, Z_SYNC_FLUSH); // ends on a byte boundary, not the last block
    block.resize(block.size() - z.avail_out);
    deflateEnd(&z);

    const long long whole = bytes / (long long)kBlock;
    const uLong rest = uLong(bytes % (long long)kBlock);
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out.reserve(out.size() + size_t(whole + 1) * block.size() + 64);
    uLong crc = crc32(0L, Z_NULL, 0);
    const uLong blockCrc = crc32(crc, reinterpret_cast<const Bytef *>(spaces.data()), uInt(kBlock));
    for (long long i = 0; i < whole; ++i) {
        out += block;
        crc = crc32_combine(crc, blockCrc, kBlock);
    }
    // The rest in stored blocks, then an empty last block.
    for (uLong left = rest; left > 0;) {
        const uLong n = std::min<uLong>(left, 0xffff);
        const unsigned char head[5] = {0x00, (unsigned char)(n & 0xff), (unsigned char)(n >> 8),
                                       (unsigned char)(~n & 0xff), (unsigned char)((~n >> 8) & 0xff)};
        out.append(reinterpret_cast<const char *>(head), 5);
        out.append(spaces.data(), n);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(spaces.data()), uInt(n));
        left -= n;
    }
    out.append("\x03\x00", 2);
    const uLong size = uLong(bytes & 0xffffffff);
    for (int shift = 0; shift < 32; shift += 8)
        out += char((crc >> shift) & 0xff);
    for (int shift = 0; shift < 32; shift += 8)
        out += char((size >> shift) & 0xff);
    m_gzipCache[bytes] = out;
    return out;
}
