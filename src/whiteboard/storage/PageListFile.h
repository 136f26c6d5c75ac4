#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// One page of a day list, by value: the page's creation day and its name.
struct PageListEntry
{
    QDate day;
    QString name;
};

// The day page list: "BoardPageContent" with one "BoardPage" text element per page name.
// Updates of a list (read, change, write) are serialised process-wide and written
// atomically; a list that exists but cannot be read is never overwritten.
class PageListFile
{
public:
    // A list of this many bytes names some 29,000 pages; a larger one is refused unread.
    static constexpr qint64 maxFileBytes = 1024 * 1024;
    // The list nests two deep; a deeper document is refused where it goes beyond.
    static constexpr int maxDepth = 16;

    // Appends the names found to names; false on an open or XML error, or a file beyond the
    // bounds above (names read before the error are kept).
    static bool readPageListFile(const QString &filePath, QStringList *names);

    // The listed names first, in file order, then each of names not yet listed. errorNumber:
    // when the list could not be written, the system's error of the write (0 when unknown);
    // it stays -1 when nothing was written on purpose (no names, a damaged list left alone).
    static bool mergePageListFile(const QString &filePath, const QStringList &names, int *errorNumber = nullptr);

    // The listed names without removedNames; the slots of open pages take the open
    // pages in openNames order, names of pages not open keep their place, open pages
    // not yet listed follow at the end. errorNumber as for mergePageListFile.
    static bool rewritePageListFile(const QString &filePath, const QStringList &openNames,
                                    const QStringList &removedNames, int *errorNumber = nullptr);

    static QByteArray toXml(const QStringList &names);

    // A name that can stand for page files in the list's folder: the day as "yyMMdd" and
    // an id of at least two digits, digits only. Names from a list form file paths only
    // when this holds.
    static bool isPageName(const QString &name);

    // Removes temporaryPath, left by an interrupted write of the list filePath, while no
    // update of a list runs. False when there was nothing to remove.
    static bool removeTemporary(const QString &filePath, const QString &temporaryPath);

private:
    static bool loadForUpdate(const QString &filePath, QStringList *names);
    static bool write(const QString &filePath, const QStringList &names, int *errorNumber);
};
