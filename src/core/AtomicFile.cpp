#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

bool AtomicFile::write(const QString &path, const QByteArray &data, QString *error, int *errorNumber)
{
    // errno is read right after the call that failed, before anything else can change it.
    auto fail = [&](const QString &text, int number) {
        if (error)
            *error = text;
        if (errorNumber)
            *errorNumber = number;
        return false;
    };
    if (errorNumber)
        *errorNumber = 0;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        // One level only (mkdir, not mkpath), so that a missing parent fails the write.
        errno = 0;
        const bool made = QDir().mkdir(dir);
        const int number = errno;
        if (!made && !QFileInfo(dir).isDir())
            return fail(QStringLiteral("cannot create folder %1").arg(dir), number);
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int number = errno;
        return fail(file.errorString(), number);
    }
    // commit() does not see an error of its own last flush: a small file that did not fit
    // would replace the old one truncated. Flushed here, the failure is seen.
    errno = 0;
    if (file.write(data) != data.size() || !file.flush()) {
        const int number = errno;
        const QString text = file.errorString();
        file.cancelWriting();
        return fail(text, number);
    }
    errno = 0;
    if (!file.commit()) {
        const int number = errno;
        return fail(file.errorString(), number);
    }
    return true;
}
