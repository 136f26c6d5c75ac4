#include "RouteLimits.h"

void RouteLimits::add(const std::string &method, const std::string &pattern, Rule rule)
{
    m_routes.push_back({method, std::regex(pattern), std::move(rule)});
}

const RouteLimits::Rule *RouteLimits::find(const std::string &method, const std::string &path) const
{
    const std::string &asked = method == "HEAD" ? std::string("GET") : method;
    for (const Route &r : m_routes)
        if (r.method == asked && std::regex_match(path, r.pattern))
            return &r.rule;
    return nullptr;
}
