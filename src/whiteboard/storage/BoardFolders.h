#pragma once

#include <QDate>
#include <QDir>
#include <QString>
#include <QStringList>

// The board storage tree: <save folder>/BraskoSaves/<yyyyMMdd>/... Folders are made (one
// level) when first asked for, never the save folder itself: a save folder that is missing
// (a drive that is gone) leaves every folder below it missing, and saves there fail.
// Also the names of page files and the object keys of a page's files in the cloud.
class BoardFolders
{
public:
    // The configured save folder, else the application folder.
    static QDir getLocationDir();
    static QDir getRootDir();
    // The day folder; with b, its device sub-folder (not made).
    static QDir getContentDirByDate(QDate date, bool b);
    static QDir getContentDirByDate(QDate date) { return getContentDirByDate(date, false); }
    static QDir getMarkDirByDate(QDate date);
    static QDir getVideoDirByDate(QDate date);
    static QDir getMyBlackBoardDirByDate(QDate date);
    // A free mark file name in the day's "ScreenMarks" folder, named by the current time.
    static QString getMarkImageFilePathByDate(QDate date);
    static QString getBoardContentFilePathByDate(QDate date);
    // The days (folder names, sorted) that hold a page list.
    static QStringList getBoardContentNameList();

    // The key of a page's state file from its image key: the final ".jpg" becomes ".xml".
    // Empty for a key that does not end with ".jpg". Works on public URLs as well.
    static QString stateKeyFor(const QString &imageKey);
    // The object key of the picture of page name of day:
    // "BraskoSaves/<yyyyMMdd>/<this device>/<name>/<name>.jpg".
    static QString pageImageKey(const QDate &day, const QString &name);
    // The key (or URL) of fileName in the folder of key: the picture copies lie in the
    // cloud beside the state file, as they do on disk.
    static QString keyBeside(const QString &key, const QString &fileName);
    // A page file: the page's name (the day "yyMMdd" and its id, two digits or more: 8 to 16
    // digits) and ".jpg" or ".xml".
    static bool isPageFileName(const QString &name);
    // The last part of a page file's address or key when it is a page file name, else empty.
    static QString pageFileNameOf(const QString &url);
    // A picture copy of the page pageName: "<pageName>_picture_<n>.<ext>".
    static bool isPictureCopyName(const QString &pageName, const QString &name);
    // The picture copies that a page state file names (file names beside it), read with
    // the state file reader; names that are not the page's own copies are left out.
    static QStringList pictureCopyNames(const QString &stateFilePath);
    // Removes what an interrupted atomic write of a page file or of the day list left in the
    // day folder ("<file>.XXXXXX"), each under the lock its writers hold. Returns the count.
    static int removeStaleTemporaries(const QDir &day);
};
