#pragma once

#include <QString>

// One recorded file of a device listing.
struct RecordFileInfo
{
    QString name; // "Name": yyyyMMdd_hh_mm_ss_<tag>.mp4
    QString size; // "Size": bytes as decimal text

    // True when name has the device's form; only such names may become part of a local path.
    static bool isValidName(const QString &name);
    // The size in bytes, or -1 when the text is not a plain non-negative decimal number.
    qint64 sizeBytes() const;
};
