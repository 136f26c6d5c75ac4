#include "UploadSource.h"

#include "FileTrust.h"

#include <QFile>

#include <sys/stat.h>

bool UploadSource::open(QFile &file, QString *why)
{
    struct stat st = {};
    if (!FileTrust::openRegularFile(file)) {
        *why = ::lstat(QFile::encodeName(file.fileName()).constData(), &st) != 0
                   ? QStringLiteral("the file is not there")
                   : QStringLiteral("not a regular file (a link, a folder or a device)");
        return false;
    }
    if (::fstat(file.handle(), &st) != 0 || st.st_nlink != 1) {
        file.close();
        *why = QStringLiteral("the file has more than one link");
        return false;
    }
    return true;
}

bool UploadSource::check(const QString &path, QString *why)
{
    QFile file(path);
    return open(file, why);
}
