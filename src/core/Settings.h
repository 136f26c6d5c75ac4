#pragma once

#include "IniFileCheck.h"

#include <QSettings>
#include <QVariant>

// Typed access to "config.ini" (group "Options") in the application folder.
// Built on the stack for each access; nothing is cached.
class Settings : public QSettings
{
    Q_OBJECT
public:
    explicit Settings(QObject *parent = nullptr);

    static void initDefaults();
    static QString filePath();
    // The bound of an INI file of the program, and why one is not read (IniFileCheck).
    static constexpr qint64 maxFileBytes = IniFileCheck::maxFileBytes;
    static QString refusal(const QString &path);
    // Why an INI file cannot be used (unreadable, malformed, or damaged: not empty but
    // without a single key of its group), or empty when it can. An absent file is fine:
    // it reads as all keys absent.
    static QString fileProblem(QSettings &settings, const QString &group);

    QVariant optionValue(const QString &key);
    void setOptionValue(const QString &key, const QVariant &value);

    QString saveFileDirPath();
    void setSaveFileDirPath(const QString &path);
    int appLanguage();
    void setAppLanguage(int language);
    QString trainingIP();
    void setTrainingIP(const QString &ip);
    // Stores the address only when it is a dotted-decimal IPv4 address (blanks around
    // it trimmed); returns whether it did.
    bool storeTrainingIP(const QString &ip);
    static bool isValidIPv4(const QString &text);
    QString insertPixmapLastOpenedDir();
    void setInsertPixmapLastOpenedDir(const QString &dir);
    QVariant isAppSelfStarting();
    void setAppSelfStarting(bool on);
    QVariant isAppStudents();
    void setAppStudents(bool on);
    bool isAppTraining();
    void setAppTraining(bool on);
    bool isUpdater();
    void setUpdater(bool on);
    bool isUpdaterDialog();
    void setUpdaterDialog(bool on);
    QString playDelay(const QString &defaultValue);
};
