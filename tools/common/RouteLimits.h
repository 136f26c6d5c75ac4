#pragma once

#include <functional>
#include <httplib.h>
#include <regex>
#include <string>
#include <vector>

// What each route of a server takes, judged on a request's head before a byte of its body is
// read: the largest body the route reads, and the route's own check of the head (a signature,
// the caller's account), which answers the request itself when it refuses.
class RouteLimits
{
public:
    // False: refused, with res holding the answer.
    using Admit = std::function<bool(const httplib::Request &req, httplib::Response &res)>;
    struct Rule
    {
        long long maxBody = 0;
        Admit admit;
    };

    // Routes are added before the server serves, in the order the server library tries them.
    void add(const std::string &method, const std::string &pattern, Rule rule);
    // The rule of the first route of method matching path (HEAD goes by the GET routes); null: none.
    const Rule *find(const std::string &method, const std::string &path) const;

private:
    struct Route
    {
        std::string method;
        std::regex pattern;
        Rule rule;
    };
    std::vector<Route> m_routes;
};
