#include "Deployment.h"

#include "AppFolder.h"
#include "Logger.h"
#include "Settings.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QUrl>

namespace {
const QHash<QString, QString> &defaults()
{
    static const QHash<QString, QString> d = {
        {QStringLiteral("WebServiceBaseUrl"), QStringLiteral("http://127.0.0.1:18080")},
        {QStringLiteral("CloudDiskBaseUrl"), QStringLiteral("http://127.0.0.1:18080/disk")},
        {QStringLiteral("OssEndpoint"), QStringLiteral("http://127.0.0.1:18090")},
        {QStringLiteral("OssAccessKeyId"), QStringLiteral("BRASKOLOCALKEY01")},
        {QStringLiteral("OssAccessKeySecret"), QStringLiteral("BraskoLocalSecret0123456789abc")},
        {QStringLiteral("UploadBucketPublicUrl"), QStringLiteral("http://127.0.0.1:18090/braskosave/")},
        {QStringLiteral("UpdaterPublicKey"), QStringLiteral("updater_public.pem")},
    };
    return d;
}

bool plausible(const QString &key, const QString &v)
{
    if (v.isEmpty())
        return false;
    if (key.endsWith(QLatin1String("Url"))) {
        const QUrl url(v, QUrl::StrictMode);
        return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
               !url.host().isEmpty();
    }
    // Keys and hosts hold no blanks; a file path may.
    const bool isPath = key == QLatin1String("UpdaterPublicKey");
    for (const QChar c : v) {
        if (!c.isPrint() || (c.isSpace() && !isPath))
            return false;
    }
    return true;
}
} // namespace

QString Deployment::filePath()
{
    return AppFolder::appDir().filePath(QStringLiteral("deployment.ini"));
}

QString Deployment::defaultValue(const QString &key)
{
    return defaults().value(key);
}

QString Deployment::value(const QString &key)
{
    const QString path = filePath();
    // Nothing else than a regular file within the bound is handed to the settings reader: a
    // FIFO would hold it, a large file fill the memory. The program never writes this file: a
    // refused one stays as it is.
    const QString refused = Settings::refusal(path);
    if (!refused.isEmpty()) {
        Logger::s_addOnce(QStringLiteral("%1 %2; default deployment settings are used").arg(path, refused));
        return defaultValue(key);
    }
    if (!QFileInfo::exists(path))
        return defaultValue(key);
    QSettings ini(path, QSettings::IniFormat);
    const QString problem = Settings::fileProblem(ini, QStringLiteral("Deployment"));
    if (!problem.isEmpty()) {
        Logger::s_addOnce(QStringLiteral("%1 is %2; default deployment settings are used").arg(path, problem));
        return defaultValue(key);
    }
    const QVariant raw = ini.value(QStringLiteral("Deployment/") + key);
    if (raw.isNull())
        return defaultValue(key);
    const QString v = raw.toString().trimmed();
    if (!plausible(key, v)) {
        Logger::s_addOnce(QStringLiteral("%1 holds an unusable %2; the default is used").arg(path, key));
        return defaultValue(key);
    }
    return v;
}

static QString withoutTrailingSlash(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString Deployment::webServiceBaseUrl()
{
    return withoutTrailingSlash(value(QStringLiteral("WebServiceBaseUrl")));
}
QString Deployment::cloudDiskBaseUrl()
{
    return withoutTrailingSlash(value(QStringLiteral("CloudDiskBaseUrl")));
}
QString Deployment::ossEndpoint()
{
    return value(QStringLiteral("OssEndpoint"));
}
QString Deployment::ossAccessKeyId()
{
    return value(QStringLiteral("OssAccessKeyId"));
}
QString Deployment::ossAccessKeySecret()
{
    return value(QStringLiteral("OssAccessKeySecret"));
}

QString Deployment::uploadBucketPublicUrl()
{
    QString v = value(QStringLiteral("UploadBucketPublicUrl"));
    if (!v.endsWith(QLatin1Char('/')))
        v += QLatin1Char('/');
    return v;
}

QString Deployment::updaterPublicKeyPath()
{
    const QString v = value(QStringLiteral("UpdaterPublicKey"));
    return QFileInfo(v).isAbsolute() ? v : AppFolder::appDir().filePath(v);
}
