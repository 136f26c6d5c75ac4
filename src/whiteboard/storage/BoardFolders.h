#pragma once

#include <QDate>
#include <QDir>
#include <QString>
#include <QStringList>

// The board storage tree: <save folder>/BraskoSaves/<yyyyMMdd>/... Folders are made (one
// level) when first asked for.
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
};
