#pragma once

#include "BoardPageSnapshot.h"
#include "WriteFailure.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The teacher's work that a quit could not write where it belongs, kept in a folder aside
// (AsideFolder) as its files lie below the board's save folder: page files by day, a day's page
// list, screen marks as their two pictures ("<time>_mark.png", "<time>_board.png") in the day's
// marks folder. A later start brings it back into the save folder.
class AsideWork
{
public:
    AsideWork() = delete;

    // The folder inside an aside folder (AsideFolder) that holds the work of the board's save
    // folder as it is set now: each save folder has its own.
    static QString folderIn(const QString &asideFolder);
    // path below the board's save folder, empty when it lies elsewhere.
    static QString relativePath(const QString &path);
    // Writes the page of snapshot s below root, with its upload record beside it
    // ("<page>.upload": unionId, the user logged in when it was saved, and when); true when its
    // files are all there (otherwise none of them is, and *failure says why when given).
    static bool keepPage(const BoardPageSnapshot &s, const QDir &root, const QString &unionId,
                         WriteFailure *failure = nullptr);
    // Writes the pictures of a screen mark taken at time below root, with its upload record
    // ("<time>_mark.upload").
    static bool keepMark(const QImage &mark, const QImage &board, const QDateTime &time, const QDir &root,
                         const QString &unionId, WriteFailure *failure = nullptr);
    // The bound of a kept upload record.
    static constexpr qint64 maxRecordBytes = 64 * 1024;

    // What a start brought back from the folders aside, and what is still there.
    struct Report
    {
        // Pages back under their own names, and pages back under a new name (old, new) because
        // their files had changed since they were kept.
        QStringList pages;
        QList<QPair<QString, QString>> renamed;
        QStringList lists;
        int marks = 0;
        // The folders the work came from, and those still holding some, with why.
        QStringList from;
        QStringList left;
        WriteFailure failure;

        bool isEmpty() const
        {
            return pages.isEmpty() && renamed.isEmpty() && lists.isEmpty() && marks == 0 && left.isEmpty();
        }
    };
    // The bytes of the regular file (no link) at path, in *bytes when given, when it holds at most
    // maxBytes, measured before a byte is read; false otherwise, and the log says why (the file
    // stays as it is).
    static bool readHeld(const QString &path, qint64 maxBytes, QByteArray *bytes);

    // Brings back what the aside folders hold of the board's save folder (folderIn) into it; what
    // is back leaves its folder. A page whose files were written since it was kept comes back as a
    // new page beside them; every page brought back is in its day's list. A file beyond the bound
    // of its kind (a page file, a page list, a picture by its header, an upload record) is not
    // read and stays. Every page and mark brought back waits in the page upload queue, under the
    // name it has now, as a save leaves it there: for the user its kept record names, or (kept
    // without one) the user logged in now, if any.
    static Report bringBack(const QStringList &asideFolders);
};
