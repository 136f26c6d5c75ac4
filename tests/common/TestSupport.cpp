#include "TestSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

TestAppDir::TestAppDir()
{
    m_oldAppDir = qgetenv("BRASKO_APP_DIR");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("BRASKO_APP_DIR", m_dir.path().toLocal8Bit());
    QDir().mkpath(m_dir.filePath(QStringLiteral("xdg-config")));
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("xdg-config")).toLocal8Bit());
}

TestAppDir::~TestAppDir()
{
    if (m_oldAppDir.isNull())
        qunsetenv("BRASKO_APP_DIR");
    else
        qputenv("BRASKO_APP_DIR", m_oldAppDir);
    if (m_oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString binDir()
{
    const QByteArray env = qgetenv("BRASKO_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(env);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(pngCrc(type + data));
}
} // namespace

FifoTrap::FifoTrap(const QString &path)
    : m_path(QFile::encodeName(path))
{
    m_made = mkfifo(m_path.constData(), 0600) == 0;
    if (!m_made)
        return;
    m_thread = std::thread([this] {
        for (int i = 0; i < 300 && !m_stop; ++i)
            QThread::msleep(10);
        // Only an open that waits for a writer lets this one through (while the FIFO is still
        // there: the program may have put a file of its own in its place).
        const int fd = m_stop ? -1 : ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        struct stat st = {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
            m_released = true;
        if (fd >= 0)
            ::close(fd);
    });
}

FifoTrap::~FifoTrap()
{
    released();
}

bool FifoTrap::released()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_released;
}

std::unique_ptr<FifoTrap> placeAt(const QString &path, const QString &kind, const QByteArray &content)
{
    if (kind == QLatin1String("fifo")) {
        auto trap = std::make_unique<FifoTrap>(path);
        return trap->made() ? std::move(trap) : nullptr;
    }
    if (kind == QLatin1String("folder"))
        QDir().mkpath(path);
    else
        writeFile(path, content);
    return nullptr;
}

QByteArray pngHeaderOnly(int width, int height)
{
    // 8-bit RGBA, not interlaced; the data chunk holds the first 64 bytes of the first row.
    const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height)) + QByteArray("\x08\x06\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", QByteArray());
}

QByteArray appLog(const QString &appDir)
{
    const QDir logs(appDir + QStringLiteral("/logs"));
    QByteArray all;
    for (const QString &name : logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name))
        all += readFile(logs.filePath(name));
    return all;
}

bool writeUnreachableDeployment(const QString &appDir)
{
    // Nothing listens on the discard port: every request fails at once.
    return writeFile(appDir + QStringLiteral("/deployment.ini"),
                     "[Deployment]\n"
                     "WebServiceBaseUrl=http://127.0.0.1:9\n"
                     "CloudDiskBaseUrl=http://127.0.0.1:9/disk\n"
                     "OssEndpoint=http://127.0.0.1:9\n"
                     "UploadBucketPublicUrl=http://127.0.0.1:9/braskosave/\n");
}

bool writeServiceDeployment(const QString &appDir, const QString &storageUrl, const QString &keyId,
                            const QString &keySecret, const QString &webUrl)
{
    if (!writeUnreachableDeployment(appDir))
        return false;
    QSettings ini(appDir + QStringLiteral("/deployment.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), storageUrl);
    ini.setValue(QStringLiteral("Deployment/OssAccessKeyId"), keyId);
    ini.setValue(QStringLiteral("Deployment/OssAccessKeySecret"), keySecret);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), webUrl);
    ini.setValue(QStringLiteral("Deployment/UploadBucketPublicUrl"), storageUrl + QStringLiteral("/braskosave/"));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QByteArray recordingScript(const QString &record, const QString &body)
{
    return QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv -f '%1.part' '%1'\n%2\n")
        .arg(record, body)
        .toUtf8();
}

bool runXdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool runOpenssl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "openssl" << args << p.readAllStandardError();
        return false;
    }
    return true;
}

qint64 peakMemoryBytes()
{
    for (const QByteArray &line : readFile(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

bool waitUntil(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

qint64 midnightWaitMs(const QDateTime &now, int marginSecs)
{
    // Past midnight by this much, the program has surely turned to the new day.
    constexpr qint64 kPastMidnightMs = 3000;
    const qint64 left = now.msecsTo(now.date().addDays(1).startOfDay(now.timeSpec(), now.offsetFromUtc()));
    return left < qint64(marginSecs) * 1000 ? left + kPastMidnightMs : 0;
}

void waitAwayFromMidnight(int marginSecs)
{
    const qint64 ms = midnightWaitMs(QDateTime::currentDateTime(), marginSecs);
    if (ms > 0) {
        qInfo("the test waits %lld s for the new day", ms / 1000);
        QTest::qWait(int(ms));
    }
}

TimedStep::TimedStep(int ms, std::function<void()> step)
    : m_ms(ms)
    , m_step(std::move(step))
{}

void TimedStep::start()
{
    if (m_watched) {
        m_watched->removeEventFilter(this);
        m_watched = nullptr;
    }
    m_started = true;
    m_timerId = startTimer(m_ms, Qt::PreciseTimer);
}

void TimedStep::startAt(QObject *watched, QEvent::Type type)
{
    m_watched = watched;
    m_type = type;
    watched->installEventFilter(this);
}

bool TimedStep::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == m_type && !m_started)
        start();
    return false;
}

void TimedStep::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId)
        return;
    killTimer(m_timerId);
    m_timerId = 0;
    if (m_step)
        m_step();
    m_done = true;
}

bool TimedStep::wait(int timeoutMs)
{
    return waitUntil([this] { return m_done; }, timeoutMs);
}

HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body,
                       const QByteArray &contentType, int timeoutMs)
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    if (!contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    HttpResult r;
    if (reply->isFinished()) {
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
    } else {
        reply->abort();
    }
    delete reply;
    return r;
}

LocalServerProcess::~LocalServerProcess()
{
    stop();
}

bool LocalServerProcess::start(const QString &program, const QStringList &args, const QString &host, int timeoutMs)
{
    m_host = host;
    QStringList all = args;
    all << QStringLiteral("--host") << host;
    const QString path = QFileInfo(program).isAbsolute() ? program : QDir(binDir()).filePath(program);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(path, all);
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < timeoutMs) {
        if (!m_process.waitForReadyRead(100)) {
            if (m_process.state() != QProcess::Running)
                break;
            continue;
        }
        out += m_process.readAllStandardOutput();
        const int at = out.indexOf("PORT ");
        const int end = out.indexOf('\n', at);
        if (at >= 0 && end > at) {
            m_port = out.mid(at + 5, end - at - 5).trimmed().toInt();
            m_output = QString::fromLocal8Bit(out);
            return m_port > 0;
        }
    }
    m_output = QString::fromLocal8Bit(out + m_process.readAllStandardError());
    stop();
    return false;
}

bool LocalServerProcess::startObjectStorage(const QString &root, const QString &keyId, const QString &secret,
                                            const QStringList &extraArgs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_OSS_KEY_SECRET"), secret);
    m_process.setProcessEnvironment(env);
    return start(QStringLiteral("object-storage"),
                 QStringList{QStringLiteral("--root"), root, QStringLiteral("--key-id"), keyId} + extraArgs);
}

void LocalServerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool LocalServerProcess::waitForExit(int timeoutMs)
{
    return (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs)) &&
           m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QJsonArray LocalServerProcess::requestLog() const
{
    // It holds the bodies (their first MiB): a log of large uploads takes a while under load.
    const HttpResult r =
        httpRequest("GET", baseUrl() + QStringLiteral("/__control/log"), QByteArray(), QByteArray(), 60000);
    return QJsonDocument::fromJson(r.body).array();
}

bool LocalServerProcess::reset() const
{
    return httpRequest("POST", baseUrl() + QStringLiteral("/__control/reset")).status == 200;
}

bool LocalServerProcess::setFault(const QJsonObject &fault) const
{
    return control(QStringLiteral("fault"), fault);
}

bool LocalServerProcess::control(const QString &name, const QJsonObject &body) const
{
    return httpRequest("POST", baseUrl() + QStringLiteral("/__control/") + name,
                       QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json")
               .status == 200;
}

QByteArray LocalServerProcess::body(const QJsonObject &logEntry)
{
    return QByteArray::fromBase64(logEntry.value(QStringLiteral("body64")).toString().toLatin1());
}

bool writeMountTable(const QString &file, const QList<QPair<QString, QString>> &mounts)
{
    QByteArray table;
    int id = 20;
    for (const auto &mount : mounts) {
        struct stat st = {};
        if (stat(QFile::encodeName(mount.first).constData(), &st) != 0)
            return false;
        QByteArray point = QFile::encodeName(mount.first);
        point.replace(' ', "\\040");
        table += QByteArray::number(++id) + " 1 " + QByteArray::number(major(st.st_dev)) + ':' +
                 QByteArray::number(minor(st.st_dev)) + " / " + point + ' ' + mount.second.toLatin1() +
                 " shared:1 - ext4 /dev/test rw\n";
    }
    return writeFile(file, table);
}
