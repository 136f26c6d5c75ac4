#pragma once

#include <QString>
#include <QStringList>

class QFile;
class QFileDevice;

// A folder held open by its descriptor, reached one name at a time from a folder opened before
// it, and the file work done relative to it. No link is ever followed on the way or at a name:
// a name that is a link where a folder or file is asked for is refused (linkInTheWay), so that
// nothing written here lands outside the tree the first folder was opened on, and a folder
// renamed or replaced after it was opened is never written through.
//
// A volume whose filesystem keeps no file modes (FAT, most FUSE mounts) or cannot sync is
// still written: a mode or sync it does not keep is skipped and noted in notKept(), never a
// failure. Only the name, the bytes and the size decide.
class PinnedFolder
{
public:
    // What the volume did not keep of what was asked through this folder.
    enum NotKept { KeptAll = 0, ModeNotKept = 1, SyncNotKept = 2 };

    PinnedFolder() = default;
    PinnedFolder(PinnedFolder &&other) noexcept;
    PinnedFolder &operator=(PinnedFolder &&other) noexcept;
    PinnedFolder(const PinnedFolder &) = delete;
    PinnedFolder &operator=(const PinnedFolder &) = delete;
    ~PinnedFolder();

    // The folder path names (absolute or relative to the working folder); its last name must
    // not be a link.
    static PinnedFolder open(const QString &path);
    // The folder name (one plain name, no "/", "." or "..") inside this one, made when missing
    // and make is set; made readable and searchable by every account (0755, whatever the umask)
    // when forAll is set as well.
    PinnedFolder folder(const QString &name, bool make, bool forAll = false) const;
    // The folder at relativePath ("a/b/c") below this one, each folder on the way as folder() does.
    PinnedFolder walk(const QString &relativePath, bool make, bool forAll = false) const;

    bool isValid() const { return m_fd >= 0; }
    // The path it was reached by, for messages.
    QString path() const { return m_path; }
    // Why the last step failed, as an errno: of a folder not reached, the call that failed
    // to reach it (linkInTheWay: a link stood at a name); else the last failed file call
    // below (create, rename, remove, sync). outOfRoom: that error says the volume is full.
    int error() const { return m_fd >= 0 ? m_lastError : m_error; }
    bool linkInTheWay() const { return m_link; }
    bool outOfRoom() const;
    // NotKept flags: what the volume skipped of the modes and syncs asked on the way to this
    // folder and through it since.
    int notKept() const { return m_notKept; }

    // Creates name afresh for writing (an earlier file or link of that name is removed first;
    // a folder is not) and opens file on it, unbuffered. forAll: readable by every account
    // (0644) whatever the umask, else as the umask makes it.
    bool createFile(const QString &name, QFile &file, bool forAll = false) const;
    // Renames from to to inside this folder (to is replaced when it is a file or a link).
    bool rename(const QString &from, const QString &to) const;
    // Removes name when it is not a folder (a file, link, pipe...).
    bool removeFile(const QString &name) const;
    // The names in this folder that are regular files (not links).
    QStringList fileNames() const;
    // The size of the regular file name (not a link), or -1.
    qint64 fileSize(const QString &name) const;
    // Writes the folder's entries through to its volume.
    bool sync() const;
    // Writes file (opened by createFile) through to the volume.
    bool syncFile(QFileDevice &file) const;
    // Free bytes of the volume for this user, or -1 when unknown.
    qint64 freeBytes() const;

    // A name that stands for itself in a folder: not empty, no "/", not "." or "..".
    static bool isPlainName(const QString &name);

private:
    PinnedFolder(int fd, const QString &path);
    static PinnedFolder failed(const QString &path, int error, bool link);
    bool fail(int error) const;
    // Records a mode that did not take on fd (refused, or ignored as FAT does).
    void checkMode(int fd, int mode, bool set) const;
    // fsync of fd: true when done, or skipped as the volume cannot sync; else the errno.
    bool synced(int fd, int *error) const;

    int m_fd = -1;
    QString m_path;
    int m_error = 0;
    bool m_link = false;
    mutable int m_lastError = 0;
    mutable int m_notKept = KeptAll;
};
