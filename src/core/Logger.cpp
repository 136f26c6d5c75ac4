#include "Logger.h"

#include "AppFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {
// Keeps lines of different threads whole.
QMutex s_logMutex;

// Lines their disk had no room for, oldest first, with their files: written before the next
// line, and at the end of the process. Beyond a bound, later lines are only counted.
struct Unwritten
{
    QList<QPair<QString, QByteArray>> lines;
    int dropped = 0;
    bool flushAtEnd = false;
};
Unwritten &unwritten()
{
    static Unwritten u;
    return u;
}
constexpr int kMaxUnwritten = 2000;

// Under the lock: appends the lines not written yet to their files, each line whole or not at
// all (what a full disk took of it is cut off again). False when some are left.
bool writeUnwritten()
{
    Unwritten &u = unwritten();
    while (!u.lines.isEmpty()) {
        const QString fileName = u.lines.first().first;
        QByteArray chunk;
        int count = 0;
        while (count < u.lines.size() && u.lines.at(count).first == fileName)
            chunk += u.lines.at(count++).second;
        if (u.dropped && count == u.lines.size()) {
            chunk += QStringLiteral("<%1> %2 log lines were not written: no room on the disk\n")
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                         .arg(u.dropped)
                         .toLocal8Bit();
        }
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const qint64 size = file.size();
        if (file.write(chunk) != chunk.size()) {
            file.resize(size);
            return false;
        }
        u.lines.erase(u.lines.begin(), u.lines.begin() + count);
        if (u.lines.isEmpty())
            u.dropped = 0;
    }
    return true;
}

void flushAtEnd()
{
    QMutexLocker lock(&s_logMutex);
    writeUnwritten();
}
} // namespace

Logger::Logger(QObject *parent)
    : QFile(parent)
{}

void Logger::setDailyFileName()
{
    QDir dir = AppFolder::appDir();
    if (!dir.cd(QStringLiteral("logs"))) {
        dir.mkdir(QStringLiteral("logs"));
        dir.cd(QStringLiteral("logs"));
    }
    setFileName(
        dir.filePath(QStringLiteral("%1.log").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd")))));
}

void Logger::s_add(const QString &message)
{
    Logger logger;
    QMutexLocker lock(&s_logMutex);
    logger.setDailyFileName();
    logger.add(message);
}

void Logger::s_addToFileOnly(const QString &message)
{
    Logger logger;
    QMutexLocker lock(&s_logMutex);
    logger.setDailyFileName();
    logger.appendLine(message);
}

void Logger::s_addOnce(const QString &message)
{
    static QMutex mutex;
    static QSet<QString> written;
    {
        QMutexLocker lock(&mutex);
        if (written.contains(message))
            return;
        written.insert(message);
    }
    s_add(message);
}

QString Logger::excerpt(const QByteArray &answer, int headBytes)
{
    if (answer.size() <= headBytes)
        return QString::fromUtf8(answer);
    return QString::fromUtf8(answer.left(qMax(0, headBytes))) +
           QStringLiteral("... (%1 bytes in all)").arg(answer.size());
}

void Logger::add(const QString &message)
{
    qDebug().noquote() << message;
    appendLine(message);
}

void Logger::appendLine(const QString &message)
{
    const QString line =
        QStringLiteral("<%1> ").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) +
        message + QLatin1Char('\n');
    if (fileName().isEmpty())
        return;
    Unwritten &u = unwritten();
    if (u.lines.size() < kMaxUnwritten)
        u.lines.append(qMakePair(fileName(), line.toLocal8Bit()));
    else
        ++u.dropped;
    if (writeUnwritten() || u.flushAtEnd || !QCoreApplication::instance())
        return;
    // What is left gets one more try as the application ends.
    u.flushAtEnd = true;
    qAddPostRoutine(flushAtEnd);
}
