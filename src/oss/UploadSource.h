#pragma once

#include <QString>

class QFile;

// What an upload may read: a regular file with a single name, reached without following a
// link. A file with a second hard link is refused: it may be another's file (a private file
// linked into a folder that is uploaded), and the name it is reached by tells nothing.
class UploadSource
{
public:
    UploadSource() = delete;

    // Opens file (by its name) for reading under the rule; false with *why otherwise.
    static bool open(QFile &file, QString *why);
    // True when the file at path may be uploaded; false with *why otherwise.
    static bool check(const QString &path, QString *why);
};
