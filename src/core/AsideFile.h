#pragma once

#include <QString>

// A file the program refuses to read, moved aside within its folder so that what the program
// writes next in its place does not destroy it: "<name>.<tag>-yyyyMMddhhmmss", with a count
// added when that name is taken.
class AsideFile
{
public:
    AsideFile() = delete;

    // A name beside path that nothing has yet.
    static QString freeName(const QString &path, const QString &tag);
    // Moves path aside; the name it has now, or empty when it could not be moved.
    static QString move(const QString &path, const QString &tag);
};
