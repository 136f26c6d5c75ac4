#include "QuenvaroSettings.h"

#include "Registry.h"
#include "WideString.h"

#include <cstdint>
#include <curl/curl.h>

namespace {

const char16_t *const kKey = u"SOFTWARE\\Quenvaro";

bool readValue(HKEY key, const char16_t *name, DWORD *type, std::vector<char16_t> *chars)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS || size > 1024 * 1024)
        return false;
    chars->assign(size / 2 + 2, 0);
    return RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE *>(chars->data()), &size) == ERROR_SUCCESS;
}

std::vector<std::u16string> readList(HKEY key, const char16_t *name, std::vector<std::u16string> fallback)
{
    DWORD type = 0;
    std::vector<char16_t> chars;
    if (!readValue(key, name, &type, &chars) || (type != REG_MULTI_SZ && type != REG_SZ))
        return fallback;
    std::vector<std::u16string> items;
    size_t start = 0;
    while (start < chars.size() && chars[start]) {
        std::u16string item(chars.data() + start);
        start += item.size() + 1;
        items.push_back(item);
    }
    return items;
}

std::u16string readText(HKEY key, const char16_t *name)
{
    DWORD type = 0;
    std::vector<char16_t> chars;
    if (!readValue(key, name, &type, &chars) || type != REG_SZ)
        return {};
    return std::u16string(chars.data());
}

// A positive byte count; the fallback otherwise.
long long readSize(HKEY key, const char16_t *name, long long fallback)
{
    DWORD type = 0;
    uint64_t value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) != ERROR_SUCCESS)
        return fallback;
    if (type == REG_DWORD && size == 4)
        value = uint32_t(value);
    else if (type != REG_QWORD || size != 8)
        return fallback;
    return value > 0 && value <= uint64_t(INT64_MAX) ? (long long)value : fallback;
}

std::u16string lower(std::u16string text)
{
    for (char16_t &c : text) {
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    }
    return text;
}

} // namespace

QuenvaroSettings QuenvaroSettings::load()
{
    QuenvaroSettings settings;
    settings.allowedProducts = {u"Mevolan\\Mevolan", u"Mevolan"};
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return settings;
    settings.allowedProducts = readList(key, u"AllowedProducts", settings.allowedProducts);
    settings.allowedHosts = readList(key, u"AllowedDownloadHosts", {});
    settings.installerPublicKey = wideToUtf8(readText(key, u"InstallerPublicKey"));
    settings.trustAnchorFile = readText(key, u"TrustAnchorFile");
    settings.maxInstallerBytes = readSize(key, u"MaxInstallerSize", kDefaultMaxInstallerBytes);
    RegCloseKey(key);
    return settings;
}

bool QuenvaroSettings::allowsProduct(const std::u16string &group, const std::u16string &product) const
{
    const std::u16string wanted = group.empty() ? product : group + u"\\" + product;
    for (const std::u16string &allowed : allowedProducts) {
        if (lower(allowed) == lower(wanted))
            return true;
    }
    return false;
}

bool QuenvaroSettings::allowsDownload(const std::u16string &url) const
{
    CURLU *parsed = curl_url();
    if (!parsed)
        return false;
    bool allowed = false;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, wideToUtf8(url).c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && std::string(scheme) == "https") {
        const bool hasPort = curl_url_get(parsed, CURLUPART_PORT, &port, 0) == CURLUE_OK && port;
        const std::u16string name = lower(utf8ToWide(host));
        const std::u16string withPort = hasPort ? name + u":" + utf8ToWide(port) : name;
        for (const std::u16string &entry : allowedHosts) {
            const std::u16string candidate = lower(entry);
            if (candidate == withPort || (!hasPort && candidate == name + u":443"))
                allowed = true;
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return allowed;
}
