#pragma once

#include <json/json.h>
#include <string>

// The text forms the local servers and their request log write and read: base64, markup
// escapes and compact JSON.
class TextForms
{
public:
    static std::string base64(const std::string &data);
    // Text for an XML or HTML element or attribute: & < > " ' escaped.
    static std::string escapeMarkup(const std::string &text);
    static Json::Value parseJson(const std::string &text, bool *ok = nullptr);
    static std::string toJson(const Json::Value &v);
};
