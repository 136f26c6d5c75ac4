#pragma once

#include <atomic>
#include <condition_variable>
#include <httplib.h>
#include <json/json.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The fault modes tests switch on over "POST /__control/fault":
//   {mode, path, status, body, delayMs, count, after, bytes, together}
//   mode: delay | hang | status | empty | cut | slow | drip | gzip | endless | drop | gather
//     drip: the answer's status and headers at once, then `bytes` spaces as its body, one
//           every delayMs (bytes -1: without end)
//     gzip: a 200 answer encoded as gzip whatever was asked, `bytes` spaces once inflated
//     endless: a 200 answer whose chunked body never ends
//     drop: the connection is shut at once, the request unanswered (as a kept connection that
//           the server closes just as a request comes on it)
//     gather: a request waits until `together` requests of the rule wait, then they all go on
//             (one waits delayMs at most, 120 s when none is given)
//   path: prefix the request path must start with ("" = any)
//   count: how many matching requests the rule hits (-1 = all), after: skipped first
// Clearing the rules also ends the waits and endless answers they started.
class FaultRules
{
public:
    // False when v is not a rule.
    bool add(const Json::Value &v);
    void clear();

    // Before the handler: true when a fault answered the request (the handler must not run).
    // postFault receives what shapes the handler's own answer afterwards ("" = nothing).
    bool before(const httplib::Request &req, httplib::Response &res, std::string *postFault);
    // After the handler: reshapes its answer as postFault says.
    void after(const std::string &postFault, httplib::Response &res);

    // Waits ms, or less when the rules are cleared after the given generation.
    void sleep(int ms, unsigned generation);

private:
    struct Rule
    {
        std::string mode;
        std::string path;
        int status = 500;
        std::string body;
        int delayMs = 0;
        int count = -1;
        int after = 0;
        long long bytes = -1;
        int together = 0;
        // The rules' generation when the rule was taken: a clear after it ends what it holds.
        unsigned generation = 0;
        // The requests of a gather rule that wait, shared by the rule's copies.
        struct Gathering
        {
            std::mutex mutex;
            std::condition_variable released;
            int waiting = 0;
            unsigned long long round = 0;
        };
        std::shared_ptr<Gathering> gathering;
    };

    std::string take(const std::string &path, Rule *rule);
    // Waits until the rule's `together` requests wait (or its time passed, or a clear).
    void gather(const Rule &rule);
    // A gzip stream that inflates to `bytes` spaces (made once per size).
    std::string gzipOfSpaces(long long bytes);

    std::mutex m_mutex;
    std::vector<Rule> m_rules;
    std::atomic<unsigned> m_generation{0};
    std::mutex m_gzipMutex;
    std::map<long long, std::string> m_gzipCache;
};
