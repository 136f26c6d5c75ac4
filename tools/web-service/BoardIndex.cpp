#include "BoardIndex.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sys/stat.h>

BoardIndex::BoardIndex(std::string objectRoot)
    : m_objectRoot(std::move(objectRoot))
{}

std::string BoardIndex::dayOf(const std::string &time)
{
    if (time.size() != 14 || !std::all_of(time.begin(), time.end(), [](char c) { return std::isdigit(c); }))
        return std::string();
    return time.substr(0, 4) + "-" + time.substr(4, 2) + "-" + time.substr(6, 2);
}

bool BoardIndex::add(const Json::Value &entry)
{
    if (!entry.isObject() || entry.get("type", "").asString() != "1")
        return false;
    Page p;
    p.unionid = entry.get("unionid", "").asString();
    p.deviceId = entry.get("device_id", "").asString();
    p.image = entry.get("image", "").asString();
    p.xml = entry.get("xml_path", "").asString();
    p.time = entry.get("time", "").asString();
    if (p.image.empty() || dayOf(p.time).empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Page &old : m_pages) {
        if (old.image == p.image) {
            p.id = old.id;
            old = p;
            return true;
        }
    }
    p.id = m_nextId++;
    m_pages.push_back(p);
    return true;
}

bool BoardIndex::objectExists(const std::string &url) const
{
    // http://host:port/<bucket>/<key>: the path, without query, under the object folder.
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    const size_t slash = url.find('/', scheme + 3);
    if (slash == std::string::npos)
        return false;
    std::string path = url.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos)
        return false;
    struct stat st;
    return ::stat((m_objectRoot + path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool BoardIndex::stored(const Page &p) const
{
    if (m_objectRoot.empty())
        return true;
    return objectExists(p.image) && (p.xml.empty() || objectExists(p.xml));
}

std::vector<BoardIndex::Page> BoardIndex::pagesOf(const std::string &unionid) const
{
    std::vector<Page> out;
    if (unionid.empty())
        return out;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Page &p : m_pages) {
        if (p.unionid == unionid && stored(p))
            out.push_back(p);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Page &a, const Page &b) { return a.time != b.time ? a.time < b.time : a.id < b.id; });
    return out;
}

Json::Value BoardIndex::calendar(const std::string &unionid, const std::string &start, const std::string &end)
{
    std::set<std::string> days;
    for (const Page &p : pagesOf(unionid)) {
        const std::string day = dayOf(p.time);
        if (day >= start && day <= end)
            days.insert(day);
    }
    Json::Value out(Json::arrayValue);
    for (const std::string &d : days)
        out.append(d);
    return out;
}

Json::Value BoardIndex::list(const std::string &unionid, const std::string &day, int pageNum, int pageSize)
{
    const std::vector<Page> pages = pagesOf(unionid);
    std::string wanted = day;
    if (wanted.empty() && !pages.empty())
        wanted = dayOf(pages.back().time);
    std::vector<Page> matching;
    for (const Page &p : pages) {
        if (dayOf(p.time) == wanted)
            matching.push_back(p);
    }
    Json::Value out(Json::objectValue);
    out["totalCount"] = Json::Int64(matching.size());
    out["data"] = Json::Value(Json::arrayValue);
    pageNum = std::max(pageNum, 1);
    pageSize = std::max(pageSize, 1);
    const size_t first = size_t(pageNum - 1) * size_t(pageSize);
    for (size_t i = first; i < matching.size() && i < first + size_t(pageSize); ++i) {
        Json::Value o(Json::objectValue);
        o["id"] = Json::Int64(matching[i].id);
        o["img_path"] = matching[i].image;
        o["time"] = matching[i].time;
        out["data"].append(o);
    }
    return out;
}

bool BoardIndex::remove(const std::string &unionid, long long id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        if (it->id == id && !unionid.empty() && it->unionid == unionid) {
            m_pages.erase(it);
            return true;
        }
    }
    return false;
}

void BoardIndex::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pages.clear();
}
