#include "Logger.h"

#include "AppFolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {
// Keeps lines of different threads whole.
QMutex s_logMutex;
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
    if (!open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line =
        QStringLiteral("<%1> ").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) +
        message + QLatin1Char('\n');
    write(line.toLocal8Bit());
    close();
}
