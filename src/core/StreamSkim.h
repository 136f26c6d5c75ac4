#pragma once

#include <QtGlobal>

// Walks over values in QDataStream's big-endian form in raw bytes without decoding them: for
// finding where a record of such values ends, or whether one can start at a place at all.
// Each call advances *pos past the value and returns true, or returns false (leaving *pos as
// it was) when the value is not whole within size bytes of data.
class StreamSkim
{
public:
    StreamSkim() = delete;

    static bool uint32(const char *data, qint64 size, qint64 *pos, quint32 *value = nullptr);
    static bool int64(const char *data, qint64 size, qint64 *pos, qint64 *value = nullptr);
    // A QString: 0xFFFFFFFF for a null string, else an even byte length and that many bytes of
    // UTF-16. chars: its length in characters (-1 for a null string).
    static bool string(const char *data, qint64 size, qint64 *pos, qint64 *chars = nullptr);
};
