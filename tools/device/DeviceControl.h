#pragma once

#include "LocalServer.h"

#include <condition_variable>
#include <json/json.h>
#include <mutex>
#include <string>
#include <vector>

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
//
// Delay rule (a slow or silent device): POST /__control/delay with
//   {cmd, delayMs, count}
// makes the device take the next count (default 1; -1 all) commands named cmd (the form's
// cmd up to "[", such as "startRecord" or "mainChn"; else the query's cmd) and carry each
// out only delayMs later, answering then; delayMs -1: the device never carries it out and
// never answers (the connection stays open until reset). A record, live, view or name
// command's rule may also shape its answer: "pad": that many spaces after it (an answer
// longer than any client takes); "gzip": true, sent as Content-Encoding gzip (stored
// blocks, so its bytes still hold the answer's text). Reset clears the rules and lets the
// held commands go unanswered (503), without carrying them out.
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
    void delayControl(const httplib::Request &req, httplib::Response &res);
    // Waits as a delay rule for the command says; false: the command is not carried out
    // (never, or the rules were reset meanwhile).
    struct AnswerShape
    {
        long long pad = 0;
        bool gzip = false;
    };
    bool holdCommand(const httplib::Request &req, AnswerShape *shape = nullptr);
    void carryOut(const httplib::Request &req, httplib::Response &res, const std::string &topic);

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

    struct DelayRule
    {
        std::string cmd;
        int delayMs = 0;
        int count = 1;
        AnswerShape shape;
    };
    std::vector<DelayRule> m_delays;
    std::condition_variable m_delayWake;
    unsigned m_delayGeneration = 0;
};
