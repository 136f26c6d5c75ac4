#pragma once

#include <QApplication>
#include <QString>
#include <QtGlobal>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>

// A small file system (tmpfs) that a test mounts in a folder of its own, fills by bytes or by
// file entries, empties, makes read-only and unmounts again when it goes. The mount lives in a
// mount namespace of the test process's own (enterOwnMountNamespace, before any thread
// starts): nothing else on the machine sees it; the programs the test starts share it.
class SmallDisk
{
public:
    // Call first in main(), before the application object: as root, or through a user
    // namespace of the test's own when it runs as an ordinary user.
    static bool enterOwnMountNamespace();

    SmallDisk() = default;
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Mounts a tmpfs of bytes with files file entries at path (made when missing).
    bool mount(const QString &path, qint64 bytes, int files);
    bool unmount();
    QString path() const { return m_path; }

    // Writes one file until no byte more fits.
    bool fillBytes();
    // Makes empty files until no file entry is left.
    bool fillFileEntries();
    // Removes what the fills wrote.
    bool empty();
    // Mounts the disk again read-only, or writable.
    bool setReadOnly(bool readOnly);

    qint64 bytesFree() const;
    qint64 fileEntriesFree() const;

    // The main() of a test with small disks: the mount namespace first, then the application
    // and the test.
    template<typename Test>
    static int testMain(int argc, char **argv)
    {
        if (!enterOwnMountNamespace()) {
            std::fprintf(stderr, "no mount namespace of its own: %s\n", std::strerror(errno));
            return 1;
        }
        QApplication app(argc, argv);
        Test test;
        return QTest::qExec(&test, argc, argv);
    }

private:
    QString fillFolder() const;

    QString m_path;
    bool m_mounted = false;
};
