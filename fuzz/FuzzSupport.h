#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Common set-up of the fuzz targets: a Qt application on the offscreen platform, an
// application folder of their own (the log goes there), Qt's messages silenced.
void fuzzInitApplication(bool gui);
// The input written to a file of the target's own, for the readers that take a path.
QString fuzzInputFile(const uint8_t *data, size_t size);
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}
