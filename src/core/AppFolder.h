#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// The application folder and this machine's device id.
class AppFolder
{
public:
    AppFolder() = delete;

    // BRASKO_APP_DIR when set, else folderFor() the program's folder (with a log line, once,
    // when that is not the program's folder).
    static QDir appDir();
    // The program's folder when he may write it and only he may change it (FileTrust::
    // onlyUserMayChange: another account must not put settings, deployment or programs there
    // for him to use), else $XDG_DATA_HOME/Brasko (made when missing), with *why saying why.
    static QString folderFor(const QString &programFolder, QString *why);

    // What the program keeps in the application folder is its user's alone, also as earlier
    // runs left it: the folder itself loses every right of others, unless it is the program's
    // own folder (programFolder), whose mode its installer chose; the entries the program makes
    // there (its saves, logs, dumps, settings, queues, downloads) lose them too. Only in a folder
    // of his that nobody else may write, only what is his, never through a link. Once, at start.
    static void makePrivate(const QString &programFolder);

    // Removes what writes cut short by a kill left in the application folder beside the
    // settings, the upload queue and its side files, and the upload checkpoints. Once, at start,
    // before anything there is written again; the settings' leftovers under the settings' lock.
    static void removeInterruptedWrites();

    static QString deviceId();
    static QString readOrCreateDeviceId();
};
