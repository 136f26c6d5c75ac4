#pragma once

#include <string>

// Files read from a folder are opened only when they are regular files: a FIFO, socket or
// device standing in their place is never opened for reading, and nothing waits for a writer.
// The kind is taken before the open (without following a link, or following it when asked)
// and checked again on the open file, which must be the one examined.
class RegularFile
{
public:
    enum Links {
        // A link in the file's place counts as not a regular file.
        RefuseLinks,
        // A link is followed to what it names.
        FollowLinks
    };

    enum Standing {
        Regular,
        Missing,
        // Something else stands there: a FIFO, socket, device, folder (or a link, when refused).
        NotRegular,
        // A regular file that cannot be opened (no permission, an I/O error).
        Unreadable
    };

    // A read-only, blocking, close-on-exec descriptor of path when it is a regular file, else -1
    // with *standing and *why (a short text: "a FIFO", "missing", ...) telling why.
    static int open(const char *path, Links links, Standing *standing = nullptr, std::string *why = nullptr);
    // How path stands, found by opening it as open() does (and closing it again): for a library
    // that opens the path itself.
    static Standing examine(const char *path, Links links, std::string *why = nullptr);
    // The whole content of a regular file of at most maxBytes bytes; false otherwise (*standing
    // stays Regular when the file is larger or a read fails).
    static bool read(const char *path, Links links, size_t maxBytes, std::string *out, Standing *standing = nullptr,
                     std::string *why = nullptr);
};
