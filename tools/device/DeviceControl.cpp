#include "DeviceControl.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Form fields as the device reads them: split on '&' and the first '=', no unescaping.
std::map<std::string, std::string> formFields(const std::string &body)
{
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos <= body.size()) {
        size_t end = body.find('&', pos);
        if (end == std::string::npos)
            end = body.size();
        const std::string part = body.substr(pos, end - pos);
        const size_t eq = part.find('=');
        if (eq != std::string::npos)
            out[part.substr(0, eq)] = part.substr(eq + 1);
        pos = end + 1;
    }
    return out;
}

std::string percentDecoded(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// A field of the request's query (never of its body), percent-decoded.
std::string queryField(const httplib::Request &req, const std::string &key)
{
    const size_t q = req.target.find('?');
    if (q == std::string::npos)
        return std::string();
    auto fields = formFields(req.target.substr(q + 1));
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : percentDecoded(it->second);
}

std::string digitsOf(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

bool isNumber(const std::string &s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "yyyyMMddhhmmss" -> "yyyy-MM-dd hh:mm:ss", shifted by the given minutes.
std::string timeText(const std::string &stamp, int addMinutes)
{
    if (stamp.size() < 14 || !isNumber(stamp.substr(0, 14)))
        return std::string();
    std::tm t{};
    t.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(stamp.substr(6, 2));
    t.tm_hour = std::stoi(stamp.substr(8, 2));
    t.tm_min = std::stoi(stamp.substr(10, 2)) + addMinutes;
    t.tm_sec = std::stoi(stamp.substr(12, 2));
    t.tm_isdst = -1;
    std::mktime(&t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

void reply(httplib::Response &res, const std::string &text)
{
    res.set_content(text, "text/plain");
}

// The answer as a gzip stream of stored blocks: encoded, yet its bytes still hold the text.
std::string storedGzip(const std::string &text)
{
    z_stream z{};
    if (deflateInit2(&z, Z_NO_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return text;
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The name a delay rule matches: the form's cmd up to "[", else the query's cmd.
std::string commandName(const httplib::Request &req)
{
    const std::string cmd = formFields(req.body)["cmd"];
    if (!cmd.empty())
        return cmd.substr(0, cmd.find('['));
    return queryField(req, "cmd");
}

} // namespace

DeviceControl::DeviceControl(LocalServer &server, std::string fileRoot)
    : m_server(server)
    , m_fileRoot(std::move(fileRoot))
{
    server.post("/action/SetRecordTopic",
                [this](const httplib::Request &q, httplib::Response &r) { command(q, r, "record"); });
    server.post("/action/SetLiveTopic",
                [this](const httplib::Request &q, httplib::Response &r) { command(q, r, "live"); });
    server.post("/action/SetFilmViewTopic",
                [this](const httplib::Request &q, httplib::Response &r) { command(q, r, "film"); });
    server.post("/action/SetCustomInfo",
                [this](const httplib::Request &q, httplib::Response &r) { command(q, r, "custom"); });
    server.post("/action/SetChannelTopic",
                [this](const httplib::Request &q, httplib::Response &r) { channelTopic(q, r); });
    server.post("/action/SetFileListTopic", [this](const httplib::Request &q, httplib::Response &r) { listing(q, r); });
    server.get("/SysDateTimeUpdata", [this](const httplib::Request &, httplib::Response &r) {
        reply(r, "<sysTimeTopic[sysTime[" + clockText() + "]]>");
    });
    // Before the catch-all routes, which would take these paths otherwise.
    server.addControl("state", [this](const httplib::Request &q, httplib::Response &r) { control(q, r); });
    server.addControl("catalog", [this](const httplib::Request &q, httplib::Response &r) { catalogControl(q, r); });
    server.addControl("delay", [this](const httplib::Request &q, httplib::Response &r) { delayControl(q, r); });
    server.onReset([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delays.clear();
        ++m_delayGeneration;
        m_delayWake.notify_all();
    });
    // Anything else is logged too and answered as a real web server would.
    auto unknown = [](const httplib::Request &, httplib::Response &r) {
        r.status = 404;
        reply(r, "<html><body>404 Not Found</body></html>");
    };
    server.get("/.*", unknown);
    server.post("/.*", unknown);
}

void DeviceControl::setAccount(const std::string &user, const std::string &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_user = user;
    m_password = password;
}

bool DeviceControl::chunkedFiles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_chunkedFiles;
}

bool DeviceControl::holdCommand(const httplib::Request &req, AnswerShape *shape)
{
    const std::string name = commandName(req);
    std::unique_lock<std::mutex> lock(m_mutex);
    auto rule = std::find_if(m_delays.begin(), m_delays.end(),
                             [&name](const DelayRule &r) { return r.cmd == name && r.count != 0; });
    if (rule == m_delays.end())
        return true;
    const int delayMs = rule->delayMs;
    if (shape)
        *shape = rule->shape;
    if (rule->count > 0)
        --rule->count;
    const unsigned generation = m_delayGeneration;
    auto reset = [this, generation] { return m_delayGeneration != generation; };
    if (delayMs < 0) {
        m_delayWake.wait(lock, reset);
        return false;
    }
    return !m_delayWake.wait_for(lock, std::chrono::milliseconds(delayMs), reset);
}

void DeviceControl::command(const httplib::Request &req, httplib::Response &res, const std::string &topic)
{
    AnswerShape shape;
    if (!holdCommand(req, &shape)) {
        res.status = 503;
        return;
    }
    carryOut(req, res, topic);
    if (shape.pad > 0)
        res.body.append(static_cast<size_t>(shape.pad), ' ');
    if (shape.gzip) {
        res.body = storedGzip(res.body);
        res.set_header("Content-Encoding", "gzip");
    }
}

void DeviceControl::carryOut(const httplib::Request &req, httplib::Response &res, const std::string &topic)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool ok = false;
    if (topic == "custom") {
        bool parsed = false;
        Json::Value v = LocalServer::parseJson(req.body, &parsed);
        if (queryField(req, "name") == "ChannelName.config" && parsed && v.isObject()) {
            m_names = v;
            ok = true;
        }
        reply(res, ok ? "<customInfoTopic[OK]>" : "<customInfoTopic[FAILED]>");
        return;
    }
    const std::string cmd = formFields(req.body)["cmd"];
    // The device refuses only a stop with nothing recording and a start of live while live
    // runs. Any other record or live command is answered "OK", also when it changes nothing
    // (a start while recording, a pause while not running, a continue while not paused).
    // A command it cannot read (none, unknown, a malformed value) is answered "FAILED".
    if (topic == "record") {
        if (cmd == "startRecord") {
            if (m_record == "idle")
                m_record = "running";
            ok = true;
        } else if (cmd == "stopRecord") {
            ok = m_record != "idle";
            m_record = "idle";
        } else if (cmd == "pauseRecord") {
            if (m_record == "running")
                m_record = "paused";
            ok = true;
        } else if (cmd == "continueRecord") {
            if (m_record == "paused")
                m_record = "running";
            ok = true;
        }
    } else if (topic == "live") {
        if (cmd == "startLive") {
            ok = !m_live;
            m_live = true;
        } else if (cmd == "stopLive") {
            m_live = false;
            ok = true;
        }
    } else if (topic == "film") {
        // cmd=mainChn[<decimal>]
        const std::string head = "mainChn[";
        if (cmd.rfind(head, 0) == 0 && cmd.size() > head.size() + 1 && cmd.back() == ']') {
            const std::string num = cmd.substr(head.size(), cmd.size() - head.size() - 1);
            const std::string digits = num[0] == '-' ? num.substr(1) : num;
            if (isNumber(digits)) {
                m_mainChn = std::stoll(num);
                ok = true;
            }
        }
    }
    reply(res, "<" + topic + "Topic[" + (ok ? "OK" : "FAILED") + "]>");
}

void DeviceControl::channelTopic(const httplib::Request &req, httplib::Response &res)
{
    if (!holdCommand(req)) {
        res.status = 503;
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string cmd = queryField(req, "cmd");
    if (cmd.empty()) {
        // Duplicate RTSP switch: "chnId=0&cmd=dupRtsp[true|false]"; echoes the state.
        auto f = formFields(req.body);
        if (f["cmd"] == "dupRtsp[true]")
            m_dupRtsp = true;
        else if (f["cmd"] == "dupRtsp[false]")
            m_dupRtsp = false;
        else {
            reply(res, "<channelTopic[FAILED]>");
            return;
        }
        reply(res,
              std::string("<channelTopic[chnId[") + f["chnId"] + "]dupRtsp[" + (m_dupRtsp ? "true" : "false") + "]]>");
        return;
    }
    bool parsed = false;
    Json::Value v = LocalServer::parseJson(req.body, &parsed);
    const char *key = cmd == "record" ? "ChannelRecordSettings" : cmd == "live" ? "ChannelLivingSettings" : nullptr;
    if (!key || !parsed || !v.isObject() || !v[key].isArray()) {
        reply(res, "<channelTopic[FAILED]>");
        return;
    }
    if (cmd == "record") {
        long long mask = 0;
        for (Json::ArrayIndex r = 0; r < v[key].size() && r < 63; ++r)
            if (v[key][r].isObject() && v[key][r]["FileEnable"] == "true")
                mask |= 1LL << r;
        m_mask = mask;
    }
    reply(res, "<channelTopic[OK]>");
}

std::string DeviceControl::clockText() const
{
    if (!m_clock.empty())
        return m_clock;
    std::time_t now = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", std::localtime(&now));
    return buf;
}

Json::Value DeviceControl::scanFolder() const
{
    // <root>/record/<yyyyMMddhhmmss>/<name>.mp4
    Json::Value dirs(Json::arrayValue);
    const fs::path base = fs::path(m_fileRoot) / "record";
    std::error_code ec;
    if (m_fileRoot.empty() || !fs::is_directory(base, ec))
        return dirs;
    std::vector<fs::path> folders;
    for (const auto &e : fs::directory_iterator(base, ec))
        if (e.is_directory())
            folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    for (const auto &folder : folders) {
        Json::Value d(Json::objectValue);
        const std::string name = folder.filename().string();
        d["Dir"] = name;
        d["StartTime"] = timeText(name, 0);
        d["EndTime"] = timeText(name, 40);
        Json::Value files(Json::arrayValue);
        std::vector<fs::path> names;
        for (const auto &e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file())
                names.push_back(e.path());
        std::sort(names.begin(), names.end());
        for (const auto &f : names) {
            Json::Value fv(Json::objectValue);
            fv["Name"] = f.filename().string();
            fv["Size"] = std::to_string(fs::file_size(f, ec));
            files.append(fv);
        }
        d["Files"] = files;
        dirs.append(d);
    }
    return dirs;
}

void DeviceControl::listing(const httplib::Request &req, httplib::Response &res)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (queryField(req, "cmd") != "getFiles" || queryField(req, "userName") != m_user ||
        queryField(req, "password") != m_password) {
        reply(res, "FAILED");
        return;
    }
    bool parsed = false;
    Json::Value body = LocalServer::parseJson(req.body, &parsed);
    if (!parsed || !body.isObject() || !body["PageIndex"].isString() || !body["PageSize"].isString() ||
        !isNumber(body["PageIndex"].asString()) || !isNumber(body["PageSize"].asString())) {
        reply(res, "FAILED");
        return;
    }
    const long long index = std::stoll(body["PageIndex"].asString());
    const long long size = std::stoll(body["PageSize"].asString());
    const std::string key = body["Key"].isString() ? body["Key"].asString() : std::string();

    const Json::Value all = m_catalog.isNull() ? scanFolder() : m_catalog["Dirs"];
    std::vector<Json::Value> matched;
    long long fileCount = 0;
    for (const auto &d : all) {
        if (!key.empty()) {
            const std::string start =
                d.isObject() && d["StartTime"].isString() ? digitsOf(d["StartTime"].asString()) : std::string();
            if (start.compare(0, key.size(), key) != 0)
                continue;
        }
        matched.push_back(d);
        if (d.isObject() && d["Files"].isArray())
            fileCount += d["Files"].size();
    }
    Json::Value out(Json::objectValue);
    out["AllTotal"] = std::to_string(matched.size());
    out["AllFile"] = std::to_string(fileCount);
    out["Root"] = m_catalog.isNull() ? Json::Value("record") : m_catalog.get("Root", "record");
    Json::Value page(Json::arrayValue);
    if (index >= 1 && size >= 1) {
        const long long first = (index - 1) * size;
        for (long long i = first; i < first + size && i < static_cast<long long>(matched.size()); ++i)
            page.append(matched[size_t(i)]);
    }
    out["Total"] = m_endlessPaging ? std::string("20") : std::to_string(page.size());
    out["Dirs"] = page;
    res.set_content(LocalServer::toJson(out), "application/json");
}

Json::Value DeviceControl::stateJson() const
{
    Json::Value s(Json::objectValue);
    s["live"] = m_live;
    s["dupRtsp"] = m_dupRtsp;
    s["record"] = m_record;
    s["mainChn"] = Json::Int64(m_mainChn);
    s["mask"] = Json::Int64(m_mask);
    s["names"] = m_names;
    s["clock"] = clockText();
    s["endlessPaging"] = m_endlessPaging;
    s["chunkedFiles"] = m_chunkedFiles;
    return s;
}

void DeviceControl::control(const httplib::Request &req, httplib::Response &res)
{
    bool parsed = false;
    Json::Value v = LocalServer::parseJson(req.body.empty() ? std::string("{}") : req.body, &parsed);
    if (!parsed || !v.isObject()) {
        res.status = 400;
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (v.isMember("live"))
        m_live = v["live"].asBool();
    if (v.isMember("dupRtsp"))
        m_dupRtsp = v["dupRtsp"].asBool();
    if (v.isMember("record"))
        m_record = v["record"].asString();
    if (v.isMember("mainChn"))
        m_mainChn = v["mainChn"].asInt64();
    if (v.isMember("mask"))
        m_mask = v["mask"].asInt64();
    if (v.isMember("names"))
        m_names = v["names"];
    if (v.isMember("clock"))
        m_clock = v["clock"].asString();
    if (v.isMember("endlessPaging"))
        m_endlessPaging = v["endlessPaging"].asBool();
    if (v.isMember("chunkedFiles"))
        m_chunkedFiles = v["chunkedFiles"].asBool();
    if (v.isMember("user"))
        m_user = v["user"].asString();
    if (v.isMember("password"))
        m_password = v["password"].asString();
    res.set_content(LocalServer::toJson(stateJson()), "application/json");
}

void DeviceControl::catalogControl(const httplib::Request &req, httplib::Response &res)
{
    bool parsed = false;
    Json::Value v = LocalServer::parseJson(req.body, &parsed);
    if (!parsed || !v.isObject()) {
        res.status = 400;
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_catalog = v.isMember("Dirs") ? v : Json::Value();
    res.set_content("{}", "application/json");
}

void DeviceControl::delayControl(const httplib::Request &req, httplib::Response &res)
{
    bool parsed = false;
    Json::Value v = LocalServer::parseJson(req.body, &parsed);
    if (!parsed || !v.isObject() || !v["cmd"].isString() || !v["delayMs"].isInt()) {
        res.status = 400;
        return;
    }
    DelayRule rule;
    rule.cmd = v["cmd"].asString();
    rule.delayMs = v["delayMs"].asInt();
    rule.count = v.get("count", 1).asInt();
    rule.shape.pad = v.get("pad", 0).asInt64();
    rule.shape.gzip = v.get("gzip", false).asBool();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delays.push_back(rule);
    res.set_content("{}", "application/json");
}
