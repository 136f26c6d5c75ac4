#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool AtomicFile::write(const QString &path, const QByteArray &data, QString *error)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        // One level only (mkdir, not mkpath), so that a missing parent fails the write.
        if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir()) {
            if (error)
                *error = QStringLiteral("cannot create folder %1").arg(dir);
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // commit() does not see an error of its own last flush: a small file that did not fit
    // would replace the old one truncated. Flushed here, the failure is seen.
    if (file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
