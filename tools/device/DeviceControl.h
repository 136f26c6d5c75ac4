#pragma once

#include "LocalServer.h"

#include <json/json.h>
#include <mutex>
#include <string>

// The device's HTTP control interface: record, live, channel and name commands, the
// clock and the recording listing, with the device state they change. Of the commands it
// can read, the device refuses ("FAILED") only stopRecord with nothing recording and
// startLive while live runs; tests force other refusals with the fault rules.
//
// State control (not logged): POST /__control/state with any of
//   {live, dupRtsp, record: "idle"|"running"|"paused", mainChn, mask, names, clock,
//    endlessPaging, chunkedFiles, user, password}
// sets those fields and answers the whole state.
// POST /__control/catalog with {"Root": ..., "Dirs": [...]} lists exactly that (values
// passed through as given); a body without "Dirs" goes back to listing the file folder.
class DeviceControl
{
public:
    DeviceControl(LocalServer &server, std::string fileRoot);

    void setAccount(const std::string &user, const std::string &password);
    bool chunkedFiles();

private:
    void command(const httplib::Request &req, httplib::Response &res, const std::string &topic);
    void channelTopic(const httplib::Request &req, httplib::Response &res);
    void listing(const httplib::Request &req, httplib::Response &res);
    void control(const httplib::Request &req, httplib::Response &res);
    void catalogControl(const httplib::Request &req, httplib::Response &res);

    Json::Value stateJson() const;
    Json::Value scanFolder() const;
    std::string clockText() const;

    LocalServer &m_server;
    std::string m_fileRoot;
    std::mutex m_mutex;

    bool m_live = false;
    bool m_dupRtsp = false;
    std::string m_record = "idle";
    long long m_mainChn = 0;
    long long m_mask = 0;
    Json::Value m_names = Json::Value(Json::objectValue);
    std::string m_clock;
    bool m_endlessPaging = false;
    bool m_chunkedFiles = false;
    std::string m_user = "tavok";
    std::string m_password = "tavok";
    Json::Value m_catalog; // null: list the file folder
};
