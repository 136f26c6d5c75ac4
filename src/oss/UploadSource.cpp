#include "UploadSource.h"

#include "FileTrust.h"

#include <QFile>

bool UploadSource::open(QFile &file, QString *why)
{
    QString whyNot;
    if (!FileTrust::openRegularFile(file, FileTrust::RefuseLinks, &whyNot,
                                    QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *why = QStringLiteral("not a regular file: %1").arg(whyNot);
        return false;
    }
    if (FileTrust::linkCount(file) != 1) {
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
