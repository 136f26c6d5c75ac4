#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// Who runs this process and who may change a file or folder: for decisions that trust a path
// (a program run as root, a folder holding the user's own sockets, a data file that must be one).
class FileTrust
{
public:
    // Where the machine's mounts are read: its mount table (as /proc/self/mountinfo) and its
    // block devices (as /sys/dev/block, one "<major>:<minor>" entry each). A test hands its own.
    struct Mounts
    {
        Mounts(); // the machine's own
        QString table;
        QString blockDevices;
    };

    static bool runningAsRoot();
    static uint userId();

    // True when path, taken as it stands (absolute, without "." or ".." and without following a
    // link), names a regular file that only root may change: neither it nor any folder on the way
    // is a link, all of them belong to root and nobody else may write them (a folder above the
    // file's own with the sticky bit excepted: there nobody moves what root owns). Otherwise
    // false, with *reason saying why. What passes names the same file for as long as root wills.
    // Ownership counts only on a filesystem no user can bring: see onUserFilesystem.
    static bool onlyRootMayChange(const QString &path, QString *reason, const Mounts &mounts = Mounts());
    // True when path lies on a filesystem a user can make or mount, whose owners and modes are
    // whatever he made them: one mounted nosuid or nodev (as sticks and user mounts are), or
    // one on a loop, removable or USB device. Also true when its mount cannot be told. *reason
    // says why.
    static bool onUserFilesystem(const QString &path, const Mounts &mounts, QString *reason);

    // True when path is a folder of this user (not a link to one) that nobody else may write.
    static bool isOwnPrivateFolder(const QString &path);
    // True when only this user (and root) may change what path names and what lies in it: path
    // (taken as it stands, absolute and clean, no link on the way) is his own folder that
    // nobody else may write, and each folder above it is his or root's, one that others may
    // write only with the sticky bit (there nobody moves what is his). The sticky bit counts
    // for the folders above only: in a folder others may write, sticky or not, they add files
    // beside his. Otherwise false, with *reason saying why.
    static bool onlyUserMayChange(const QString &path, QString *reason);
    // True when path is a folder that others may write or that another user owns: what
    // lies in it may be someone else's.
    static bool isSharedFolder(const QString &path);
    // Makes path a folder of this user that only he may enter (made when missing); false when
    // it exists and is not his folder.
    static bool makeOwnPrivateFolder(const QString &path);
    // The same, opened: a descriptor of the folder as checked (his own, a folder and not a link,
    // nobody else may enter it), for work inside it that no rename can redirect; -1 with
    // *reason otherwise. The caller closes it.
    static int openOwnPrivateFolder(const QString &path, QString *reason);

    // Every file read from a folder is opened through these: only a regular file is read, and
    // a FIFO, socket or device in its place is never opened, so nothing waits for a writer.
    enum Links {
        // A link in the file's place is not followed (the file is not read).
        RefuseLinks,
        // A link is followed to the file it names.
        FollowLinks
    };
    // Opens file (by its name) for reading only when it is a regular file, not a link. False
    // otherwise.
    static bool openRegularFile(QFile &file) { return openRegularFile(file, RefuseLinks); }
    // The same, with the links rule given; *why says why not ("a FIFO", "missing", ...). mode:
    // ReadOnly, with Unbuffered when wanted.
    static bool openRegularFile(QFile &file, Links links, QString *why = nullptr,
                                QIODevice::OpenMode mode = QIODevice::ReadOnly);
    // How many names the open file has (its hard links); -1 when unknown.
    static int linkCount(const QFile &file);
    enum Standing {
        Regular,
        Missing,
        // A FIFO, socket, device or folder (or a link, when links are refused).
        NotRegular,
        // A regular file that cannot be opened.
        Unreadable
    };
    // What stands at path, found by opening it as openRegularFile does (and closing it again).
    static Standing examine(const QString &path, Links links, QString *why = nullptr);
    // The same, with a regular file's size in *bytes, taken from the file as opened: nothing
    // is read (a sparse file of any size costs nothing).
    static Standing examine(const QString &path, Links links, QString *why, qint64 *bytes);
    // For a library that opens the path itself (FFmpeg, a settings file): true when path names
    // a regular file. (A settings file may also be missing or unreadable: the library says so
    // itself; only NotRegular is kept from it.)
    static bool isRegularFile(const QString &path, Links links, QString *why = nullptr);
};
