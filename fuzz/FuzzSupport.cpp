#include "FuzzSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *folder()
{
    // Memory-backed when possible: every input is written and read once.
    static QTemporaryDir *dir =
        new QTemporaryDir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/brasko-fuzz-XXXXXX")
                                                    : QDir::tempPath() + "/brasko-fuzz-XXXXXX");
    return dir;
}

void silent(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void fuzzInitApplication(bool gui)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("BRASKO_APP_DIR", folder()->filePath(QStringLiteral("app")).toLocal8Bit());
    qInstallMessageHandler(silent);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (gui)
        new QApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
}

QString fuzzInputFile(const uint8_t *data, size_t size)
{
    const QString path = folder()->filePath(QStringLiteral("input"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
