#pragma once

#include <QtGlobal>

class QByteArray;
class QIODevice;

// The scans of a JPEG, counted from its markers as a decoder meets them, without decoding: a
// decoder passes over the whole picture once a scan. Bytes that are no marker are passed over
// as the decoder passes over them (entropy-coded data, stuffing, fill bytes, garbage).
class JpegScanCount
{
public:
    // Feeds the next bytes. False once the count is settled (the picture ended, its markers
    // broke off, or more than the limit were counted): no further bytes are needed.
    explicit JpegScanCount(int limit);
    bool feed(const char *data, qint64 size);
    // Scans counted so far (at most limit + 1).
    int scans() const { return m_scans; }
    // The bytes begin as a JPEG does (FF D8).
    bool isJpeg() const { return m_jpeg; }

    // The scans of the JPEG in data, or of the one device holds from its position on (it is
    // put back there); counting stops beyond limit. 0 for bytes that are no JPEG.
    static int count(const QByteArray &data, int limit);
    static int count(QIODevice *device, int limit);

private:
    enum State { First, Second, Seek, Code, LengthHigh, LengthLow, Skip, Done };

    const int m_limit;
    State m_state = First;
    bool m_jpeg = false;
    int m_scans = 0;
    int m_marker = 0;
    int m_lengthHigh = 0;
    qint64 m_skip = 0;
};
