#pragma once

#include <json/json.h>
#include <mutex>
#include <string>
#include <vector>

// The index entries of uploaded board pages (request type 5), as the cloud board requests
// read them: the days with pages in a range (type 9), one day's pages (type 10) and the
// deletion of one page (type 11), each for one user. With an object folder, a page whose
// picture or state object is not stored there is not listed.
class BoardIndex
{
public:
    // objectRoot: the object storage's folder ("" = no check); public URLs name
    // "/<bucket>/<key>" under it.
    explicit BoardIndex(std::string objectRoot = std::string());

    // A page entry (type "1"); a second entry for the same picture replaces the first and
    // keeps its id. Returns false for anything else.
    bool add(const Json::Value &entry);
    // "yyyy-MM-dd" days from start to end (both included) with pages of the user, ascending.
    Json::Value calendar(const std::string &unionid, const std::string &start, const std::string &end);
    // {totalCount, data: [{id, img_path, time}]} of the day "yyyy-MM-dd" in time order; an
    // empty day means the latest day with pages.
    Json::Value list(const std::string &unionid, const std::string &day, int pageNum, int pageSize);
    bool remove(const std::string &unionid, long long id);
    void clear();

    // "yyyy-MM-dd" from "yyyyMMddhhmmss", empty when the time is not one.
    static std::string dayOf(const std::string &time);

private:
    struct Page
    {
        long long id = 0;
        std::string unionid;
        std::string deviceId;
        std::string image;
        std::string xml;
        std::string time;
    };
    bool stored(const Page &p) const;
    bool objectExists(const std::string &url) const;
    std::vector<Page> pagesOf(const std::string &unionid) const;

    std::string m_objectRoot;
    mutable std::mutex m_mutex;
    std::vector<Page> m_pages;
    long long m_nextId = 1;
};
