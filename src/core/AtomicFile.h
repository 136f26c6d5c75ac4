#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file so that a reader sees either the old or the new content,
// never a part: temporary file beside the target, then rename.
class AtomicFile
{
public:
    static bool write(const QString &path, const QByteArray &data, QString *error = nullptr);
};
