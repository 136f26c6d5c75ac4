#include "PrivateFiles.h"

#include <QFile>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<bool> s_setUp{false};
mode_t s_userUmask = 0;
} // namespace

void PrivateFiles::setUp()
{
    if (s_setUp)
        return;
    s_userUmask = ::umask(077);
    s_setUp = true;
}

void PrivateFiles::restoreUserUmask()
{
    if (s_setUp)
        ::umask(s_userUmask);
}

bool PrivateFiles::makeOwn(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != geteuid())
        return false;
    return !(st.st_mode & 077) || chmod(name.constData(), st.st_mode & 0700) == 0;
}
