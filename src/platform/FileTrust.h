#pragma once

#include <QString>

class QFile;

// Who runs this process and who may change a file or folder: for decisions that trust a path
// (a program run as root, a folder holding the user's own sockets, a data file that must be one).
class FileTrust
{
public:
    static bool runningAsRoot();
    static uint userId();

    // True when path, taken as it stands (absolute, without "." or ".." and without following a
    // link), names a regular file that only root may change: neither it nor any folder on the way
    // is a link, all of them belong to root and nobody else may write them (a folder above the
    // file's own with the sticky bit excepted: there nobody moves what root owns). Otherwise
    // false, with *reason saying why. What passes names the same file for as long as root wills.
    static bool onlyRootMayChange(const QString &path, QString *reason);

    // True when path is a folder of this user (not a link to one) that nobody else may write.
    static bool isOwnPrivateFolder(const QString &path);
    // True when path is a folder that others may write or that another user owns: what
    // lies in it may be someone else's.
    static bool isSharedFolder(const QString &path);
    // Makes path a folder of this user that only he may enter (made when missing); false when
    // it exists and is not his folder.
    static bool makeOwnPrivateFolder(const QString &path);

    // Opens file (by its name) for reading only when it is a regular file, not a link: a FIFO,
    // device or socket is never opened, and nothing waits for a writer. False otherwise.
    static bool openRegularFile(QFile &file);
};
