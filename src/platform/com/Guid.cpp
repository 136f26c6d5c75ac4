#include "Guid.h"

#include <cstring>

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

int StringFromGUID2(REFGUID g, LPOLESTR out, int cchMax)
{
    static const char hex[] = "0123456789ABCDEF";
    if (!out || cchMax < 39)
        return 0;
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(g.Data1 >> (24 - 8 * i));
    bytes[4] = uint8_t(g.Data2 >> 8);
    bytes[5] = uint8_t(g.Data2);
    bytes[6] = uint8_t(g.Data3 >> 8);
    bytes[7] = uint8_t(g.Data3);
    std::memcpy(bytes + 8, g.Data4, 8);
    int n = 0;
    out[n++] = u'{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[n++] = u'-';
        out[n++] = char16_t(hex[bytes[i] >> 4]);
        out[n++] = char16_t(hex[bytes[i] & 15]);
    }
    out[n++] = u'}';
    out[n++] = 0;
    return n;
}

static int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID *out)
{
    if (!text || !out)
        return E_INVALIDARG;
    if (text[0] != u'{')
        return E_INVALIDARG;
    uint8_t bytes[16];
    int pos = 1;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[pos++] != u'-')
                return E_INVALIDARG;
        }
        const int hi = hexValue(text[pos]);
        const int lo = hi < 0 ? -1 : hexValue(text[pos + 1]);
        if (hi < 0 || lo < 0)
            return E_INVALIDARG;
        bytes[i] = uint8_t(hi << 4 | lo);
        pos += 2;
    }
    if (text[pos] != u'}' || text[pos + 1] != 0)
        return E_INVALIDARG;
    out->Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    out->Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    out->Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(out->Data4, bytes + 8, 8);
    return S_OK;
}
