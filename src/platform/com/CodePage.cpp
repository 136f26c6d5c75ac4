#include "CodePage.h"

#include "WideString.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>

UINT GetACP()
{
    const char *env = std::getenv("BRASKO_ACP");
    if (env && *env) {
        char *end = nullptr;
        const unsigned long cp = std::strtoul(env, &end, 10);
        if (end && !*end && cp > 0 && cp < 65536)
            return UINT(cp);
    }
    return CP_UTF8;
}

static std::string iconvName(UINT codePage)
{
    if (codePage == CP_ACP)
        codePage = GetACP();
    switch (codePage) {
    case CP_UTF8:
        return "UTF-8";
    case 936:
        return "GBK";
    case 950:
        return "BIG5";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(codePage);
    }
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int cchWide, char *multi, int cbMulti,
                        const char *defaultChar, BOOL *usedDefault)
{
    if (!wide || cbMulti < 0 || (cbMulti > 0 && !multi))
        return 0;
    const size_t count = cchWide < 0 ? size_t(lstrlenW(wide)) + 1 : size_t(cchWide);
    iconv_t cd = iconv_open(iconvName(codePage).c_str(), "UTF-16LE");
    if (cd == iconv_t(-1))
        return 0;
    const std::string fallback = defaultChar ? std::string(defaultChar, 1) : std::string("?");
    std::string out;
    char buf[256];
    auto *in = reinterpret_cast<char *>(const_cast<char16_t *>(wide));
    size_t inLeft = count * sizeof(char16_t);
    bool defaulted = false;
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // A character the code page lacks (or a lone surrogate): one default character instead.
            const char16_t c = *reinterpret_cast<const char16_t *>(in);
            const size_t skip = (c >= 0xD800 && c < 0xDC00 && inLeft >= 4) ? 4 : 2;
            in += skip;
            inLeft -= skip;
            out += fallback;
            defaulted = true;
        }
    }
    iconv_close(cd);
    if (usedDefault)
        *usedDefault = defaulted ? TRUE : FALSE;
    if (cbMulti == 0)
        return int(out.size());
    if (out.size() > size_t(cbMulti))
        return 0;
    std::memcpy(multi, out.data(), out.size());
    return int(out.size());
}

int MultiByteToWideChar(UINT codePage, DWORD, const char *multi, int cbMulti, LPWSTR wide, int cchWide)
{
    if (!multi || cchWide < 0 || (cchWide > 0 && !wide))
        return 0;
    const size_t count = cbMulti < 0 ? std::strlen(multi) + 1 : size_t(cbMulti);
    iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).c_str());
    if (cd == iconv_t(-1))
        return 0;
    std::u16string out;
    char16_t buf[128];
    char *in = const_cast<char *>(multi);
    size_t inLeft = count;
    while (inLeft > 0) {
        char *o = reinterpret_cast<char *>(buf);
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - reinterpret_cast<char *>(buf)) / sizeof(char16_t));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            ++in;
            --inLeft;
            out.push_back(u'?');
        }
    }
    iconv_close(cd);
    if (cchWide == 0)
        return int(out.size());
    if (out.size() > size_t(cchWide))
        return 0;
    std::memcpy(wide, out.data(), out.size() * sizeof(char16_t));
    return int(out.size());
}
