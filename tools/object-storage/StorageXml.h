#pragma once

#include <string>
#include <utility>
#include <vector>

// The storage's XML answers: elements with their text escaped, and error documents.
class StorageXml
{
public:
    struct Error
    {
        using Details = std::vector<std::pair<std::string, std::string>>;
        Error() = default;
        Error(int s, std::string c, std::string m, Details d = Details())
            : status(s)
            , code(std::move(c))
            , message(std::move(m))
            , details(std::move(d))
        {}
        int status = 200;
        std::string code;
        std::string message;
        Details details; // more elements of the error document
    };

    static std::string element(const std::string &name, const std::string &value);
    // <Error> with Code, Message, RequestId, HostId and the details.
    static std::string error(const Error &e, const std::string &requestId, const std::string &hostId);
};
