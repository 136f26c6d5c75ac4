#include "JpegScanCount.h"

#include <QByteArray>
#include <QIODevice>

#include <cstring>

namespace {
const int kStartOfScan = 0xDA;
const int kEndOfImage = 0xD9;

// Markers that stand alone, without a length: restarts (inside entropy-coded data), a second
// start of image, TEM.
bool standsAlone(int code)
{
    return (code >= 0xD0 && code <= 0xD8) || code == 0x01;
}
} // namespace

JpegScanCount::JpegScanCount(int limit)
    : m_limit(limit)
{}

bool JpegScanCount::feed(const char *data, qint64 size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + size;
    while (p < end && m_state != Done) {
        switch (m_state) {
        case First:
            m_state = *p++ == 0xFF ? Second : Done;
            break;
        case Second:
            m_jpeg = *p++ == 0xD8;
            m_state = m_jpeg ? Seek : Done;
            break;
        case Seek: {
            // Up to the next 0xFF: scan data, or bytes a decoder skips looking for a marker.
            const void *ff = std::memchr(p, 0xFF, size_t(end - p));
            p = ff ? static_cast<const unsigned char *>(ff) + 1 : end;
            if (ff)
                m_state = Code;
            break;
        }
        case Code: {
            const int code = *p++;
            if (code == 0xFF)
                break; // fill bytes before a marker
            if (code == 0x00 || standsAlone(code))
                m_state = Seek; // a stuffed 0xFF of scan data, or a marker without a segment
            else if (code == kEndOfImage)
                m_state = Done;
            else {
                m_marker = code;
                m_state = LengthHigh;
            }
            break;
        }
        case LengthHigh:
            m_lengthHigh = *p++;
            m_state = LengthLow;
            break;
        case LengthLow: {
            const int length = (m_lengthHigh << 8) | *p++;
            if (length < 2) {
                m_state = Done; // a decoder stops at a broken segment
                break;
            }
            if (m_marker == kStartOfScan && ++m_scans > m_limit) {
                m_state = Done;
                break;
            }
            m_skip = length - 2;
            m_state = m_skip > 0 ? Skip : Seek;
            break;
        }
        case Skip: {
            const qint64 n = qMin(m_skip, qint64(end - p));
            p += n;
            m_skip -= n;
            if (m_skip == 0)
                m_state = Seek;
            break;
        }
        case Done:
            break;
        }
    }
    return m_state != Done;
}

int JpegScanCount::count(const QByteArray &data, int limit)
{
    JpegScanCount counter(limit);
    counter.feed(data.constData(), data.size());
    return counter.isJpeg() ? counter.scans() : 0;
}

int JpegScanCount::count(QIODevice *device, int limit)
{
    const qint64 at = device->pos();
    JpegScanCount counter(limit);
    char buffer[64 * 1024];
    for (qint64 n = device->read(buffer, sizeof buffer); n > 0 && counter.feed(buffer, n);
         n = device->read(buffer, sizeof buffer)) {
    }
    device->seek(at);
    return counter.isJpeg() ? counter.scans() : 0;
}
