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

QJsonArray LocalServerProcess::requestLog() const
{
    const HttpResult r = httpRequest("GET", baseUrl() + QStringLiteral("/__control/log"));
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
