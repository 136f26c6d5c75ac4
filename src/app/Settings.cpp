#include "Settings.h"

#include "Globals.h"
#include "Logger.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>

namespace {
const char *const kGroup = "Options";
QAtomicInt s_reported(0);
}

Settings::Settings(QObject *parent)
    : QSettings(filePath(), QSettings::IniFormat, parent)
{
    if (status() == QSettings::FormatError)
        reportUnreadable();
}

QString Settings::filePath()
{
    return QStringLiteral("%1/config.ini").arg(Globals::appDir().path());
}

void Settings::reportUnreadable()
{
    // Once per process: every access builds a new object.
    if (s_reported.testAndSetOrdered(0, 1))
        Logger::s_add(QStringLiteral("config.ini is not readable; default settings are used"));
}

void Settings::initDefaults()
{
    Settings s;
    s.beginGroup(kGroup);
    if (!s.contains(QStringLiteral("SaveFileDirPath")))
        s.setValue(QStringLiteral("SaveFileDirPath"), Globals::appDir().path());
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

QString Settings::saveFileDirPath() { return optionValue(QStringLiteral("SaveFileDirPath")).toString(); }
void Settings::setSaveFileDirPath(const QString &path) { setOptionValue(QStringLiteral("SaveFileDirPath"), QVariant(path)); }
int Settings::appLanguage() { return optionValue(QStringLiteral("AppLanguage")).toInt(); }
void Settings::setAppLanguage(int language) { setOptionValue(QStringLiteral("AppLanguage"), QVariant(language)); }
QString Settings::trainingIP() { return optionValue(QStringLiteral("TrainingIP")).toString(); }
void Settings::setTrainingIP(const QString &ip) { setOptionValue(QStringLiteral("TrainingIP"), QVariant(ip)); }
QString Settings::insertPixmapLastOpenedDir() { return optionValue(QStringLiteral("InsertPixmapLastOpenedDir")).toString(); }
void Settings::setInsertPixmapLastOpenedDir(const QString &dir) { setOptionValue(QStringLiteral("InsertPixmapLastOpenedDir"), QVariant(dir)); }
QVariant Settings::isAppSelfStarting() { return optionValue(QStringLiteral("IsAppSelfStarting")); }
void Settings::setAppSelfStarting(bool on) { setOptionValue(QStringLiteral("IsAppSelfStarting"), QVariant(on)); }
QVariant Settings::isAppStudents() { return optionValue(QStringLiteral("IsAppStudents")); }
void Settings::setAppStudents(bool on) { setOptionValue(QStringLiteral("IsAppStudents"), QVariant(on)); }
bool Settings::isAppTraining() { return optionValue(QStringLiteral("IsAppTraining")).toBool(); }
void Settings::setAppTraining(bool on) { setOptionValue(QStringLiteral("IsAppTraining"), QVariant(on)); }
bool Settings::isUpdater() { return optionValue(QStringLiteral("IsUpdater")).toBool(); }
void Settings::setUpdater(bool on) { setOptionValue(QStringLiteral("IsUpdater"), QVariant(on)); }
bool Settings::isUpdaterDialog() { return optionValue(QStringLiteral("IsUpdaterDialog")).toBool(); }
void Settings::setUpdaterDialog(bool on) { setOptionValue(QStringLiteral("IsUpdaterDialog"), QVariant(on)); }

QString Settings::playDelay(const QString &defaultValue)
{
    const QVariant v = optionValue(QStringLiteral("PlayDelay"));
    if (v.isNull()) {
        setOptionValue(QStringLiteral("PlayDelay"), QVariant(defaultValue));
        return defaultValue;
    }
    return v.toString();
}
