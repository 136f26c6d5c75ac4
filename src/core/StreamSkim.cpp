#include "StreamSkim.h"

bool StreamSkim::uint32(const char *data, qint64 size, qint64 *pos, quint32 *value)
{
    if (*pos < 0 || size - *pos < 4)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(data + *pos);
    if (value)
        *value = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    *pos += 4;
    return true;
}

bool StreamSkim::int64(const char *data, qint64 size, qint64 *pos, qint64 *value)
{
    qint64 at = *pos;
    quint32 high = 0;
    quint32 low = 0;
    if (!uint32(data, size, &at, &high) || !uint32(data, size, &at, &low))
        return false;
    if (value)
        *value = qint64((quint64(high) << 32) | low);
    *pos = at;
    return true;
}

bool StreamSkim::string(const char *data, qint64 size, qint64 *pos, qint64 *chars)
{
    qint64 at = *pos;
    quint32 bytes = 0;
    if (!uint32(data, size, &at, &bytes))
        return false;
    if (bytes == 0xffffffffu) {
        if (chars)
            *chars = -1;
        *pos = at;
        return true;
    }
    if ((bytes & 1u) || size - at < qint64(bytes))
        return false;
    if (chars)
        *chars = qint64(bytes / 2);
    *pos = at + bytes;
    return true;
}
