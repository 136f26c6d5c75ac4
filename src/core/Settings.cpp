#include "Settings.h"

#include "AppFolder.h"
#include "AsideFile.h"
#include "FileTrust.h"
#include "IniFileCheck.h"
#include "Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {
const char *const kGroup = "Options";

// config.ini, unless it is refused (Settings::refusal): then no name at all, so that nothing is
// read from or written to it (a FIFO would hold the reader for good). A file too large is moved
// aside first, and the settings start again from the defaults in a new one.
QString usableFilePath()
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString path = Settings::filePath();
    const QString refused = Settings::refusal(path);
    if (refused.isEmpty())
        return path;
    if (!FileTrust::isRegularFile(path, FileTrust::FollowLinks)) {
        Logger::s_addOnce(QStringLiteral("%1 %2; default settings are used").arg(path, refused));
        return QString();
    }
    const QString aside = AsideFile::move(path, QStringLiteral("refused"));
    if (aside.isEmpty()) {
        Logger::s_addOnce(
            QStringLiteral("%1 %2 and cannot be moved aside; default settings are used").arg(path, refused));
        return QString();
    }
    Logger::s_add(QStringLiteral("%1 %2: default settings are used, the file is kept as %3")
                      .arg(path, refused, QFileInfo(aside).fileName()));
    return path;
}
} // namespace

QString Settings::refusal(const QString &path)
{
    return IniFileCheck::refusal(path);
}

Settings::Settings(QObject *parent)
    : QSettings(usableFilePath(), QSettings::IniFormat, parent)
{
    const QString problem = fileName().isEmpty() ? QString() : fileProblem(*this, QString::fromLatin1(kGroup));
    if (!problem.isEmpty())
        Logger::s_addOnce(QStringLiteral("%1 is %2; default settings are used").arg(fileName(), problem));
}

QString Settings::filePath()
{
    return QStringLiteral("%1/config.ini").arg(AppFolder::appDir().path());
}

QString Settings::fileProblem(QSettings &settings, const QString &group)
{
    switch (settings.status()) {
    case QSettings::AccessError:
        return QStringLiteral("not readable");
    case QSettings::FormatError:
        return QStringLiteral("malformed");
    case QSettings::NoError:
        break;
    }
    // Qt reads binary garbage as no keys, or as a few keys of nonsense; a non-empty
    // file without a single key of its group is not one we wrote.
    settings.beginGroup(group);
    const bool noKeys = settings.childKeys().isEmpty();
    settings.endGroup();
    if (noKeys) {
        const QFileInfo info(settings.fileName());
        if (info.exists() && (!info.isFile() || info.size() > 0))
            return QStringLiteral("damaged");
    }
    return QString();
}

void Settings::initDefaults()
{
    Settings s;
    s.beginGroup(kGroup);
    if (!s.contains(QStringLiteral("SaveFileDirPath")))
        s.setValue(QStringLiteral("SaveFileDirPath"), AppFolder::appDir().path());
    s.endGroup();
}

QVariant Settings::optionValue(const QString &key)
{
    beginGroup(kGroup);
    QVariant v = value(key, QVariant());
    endGroup();
    return v;
}

void Settings::setOptionValue(const QString &key, const QVariant &v)
{
    beginGroup(kGroup);
    setValue(key, v);
    endGroup();
}

QString Settings::saveFileDirPath()
{
    return optionValue(QStringLiteral("SaveFileDirPath")).toString();
}
void Settings::setSaveFileDirPath(const QString &path)
{
    setOptionValue(QStringLiteral("SaveFileDirPath"), QVariant(path));
}
int Settings::appLanguage()
{
    return optionValue(QStringLiteral("AppLanguage")).toInt();
}
void Settings::setAppLanguage(int language)
{
    setOptionValue(QStringLiteral("AppLanguage"), QVariant(language));
}
QString Settings::trainingIP()
{
    return optionValue(QStringLiteral("TrainingIP")).toString();
}
void Settings::setTrainingIP(const QString &ip)
{
    setOptionValue(QStringLiteral("TrainingIP"), QVariant(ip));
}
QString Settings::insertPixmapLastOpenedDir()
{
    return optionValue(QStringLiteral("InsertPixmapLastOpenedDir")).toString();
}
void Settings::setInsertPixmapLastOpenedDir(const QString &dir)
{
    setOptionValue(QStringLiteral("InsertPixmapLastOpenedDir"), QVariant(dir));
}
QVariant Settings::isAppSelfStarting()
{
    return optionValue(QStringLiteral("IsAppSelfStarting"));
}
void Settings::setAppSelfStarting(bool on)
{
    setOptionValue(QStringLiteral("IsAppSelfStarting"), QVariant(on));
}
QVariant Settings::isAppStudents()
{
    return optionValue(QStringLiteral("IsAppStudents"));
}
void Settings::setAppStudents(bool on)
{
    setOptionValue(QStringLiteral("IsAppStudents"), QVariant(on));
}
bool Settings::isAppTraining()
{
    return optionValue(QStringLiteral("IsAppTraining")).toBool();
}
void Settings::setAppTraining(bool on)
{
    setOptionValue(QStringLiteral("IsAppTraining"), QVariant(on));
}
bool Settings::isUpdater()
{
    return optionValue(QStringLiteral("IsUpdater")).toBool();
}
void Settings::setUpdater(bool on)
{
    setOptionValue(QStringLiteral("IsUpdater"), QVariant(on));
}
bool Settings::isUpdaterDialog()
{
    return optionValue(QStringLiteral("IsUpdaterDialog")).toBool();
}
void Settings::setUpdaterDialog(bool on)
{
    setOptionValue(QStringLiteral("IsUpdaterDialog"), QVariant(on));
}

QString Settings::playDelay(const QString &defaultValue)
{
    const QVariant v = optionValue(QStringLiteral("PlayDelay"));
    if (v.isNull()) {
        setOptionValue(QStringLiteral("PlayDelay"), QVariant(defaultValue));
        return defaultValue;
    }
    return v.toString();
}

bool Settings::isValidIPv4(const QString &text)
{
    // Four decimal numbers 0..255 without leading zeros: the form every reader of
    // the address (URLs, stream addresses) takes the same way.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool Settings::storeTrainingIP(const QString &ip)
{
    const QString text = ip.trimmed();
    if (!isValidIPv4(text))
        return false;
    setTrainingIP(text);
    return true;
}
