#include "StorageXml.h"

#include "LocalServer.h"

std::string StorageXml::element(const std::string &name, const std::string &value)
{
    return "<" + name + ">" + LocalServer::escapeMarkup(value) + "</" + name + ">";
}

std::string StorageXml::error(const Error &e, const std::string &requestId, const std::string &hostId)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>" + element("Code", e.code) +
                       element("Message", e.message) + element("RequestId", requestId) + element("HostId", hostId);
    for (const auto &d : e.details)
        body += element(d.first, d.second);
    return body + "</Error>\n";
}
