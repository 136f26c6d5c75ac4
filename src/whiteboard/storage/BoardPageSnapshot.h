#pragma once

#include "PagePictureRecord.h"
#include "SceneState.h"

#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QSharedPointer>
#include <QString>

class BoardPageSource;

// Everything a page save needs, taken on the GUI thread when the save starts: the page
// record, what its picture shows (drawn later by picture(), on any thread), its files and
// object keys. The save thread works from this copy only and never touches the page.
class BoardPageSnapshot
{
public:
    static BoardPageSnapshot take(BoardPageSource *page);

    // The page picture: a third of the scene rectangle in each direction, filled with the
    // background colour, the items' bounds plus 100 units on each side drawn from the
    // top-left corner at one scale. Null when the scene rectangle is empty.
    static QImage renderPagePicture(BoardPageSource *page, QImage::Format format);

    // The page picture drawn from the snapshot; null when the scene rectangle was empty.
    QImage picture(QImage::Format format = QImage::Format_ARGB32) const;

    // The save mutex of the page whose picture is imageFilePath: shared by every save of
    // those files, whichever page object they come from, and alive while a save holds it.
    static QSharedPointer<QMutex> saveMutexFor(const QString &imageFilePath);
    // True while a snapshot of the page whose picture is imageFilePath lives: a save of those
    // files has yet to end (it may still wait behind another save of them, or upload them).
    static bool savePending(const QString &imageFilePath);
    // The newest snapshot of the page whose picture is imageFilePath that a save has written
    // (its seq; 0 for none while no save of it is pending). Both under that page's save mutex.
    static quint64 writtenSeq(const QString &imageFilePath);
    static void noteWritten(const QString &imageFilePath, quint64 seq);

    // The object key of the state file beside the picture key (BoardFolders::stateKeyFor).
    static QString stateKeyFor(const QString &imageKey);

    bool isValid() const { return !imageFilePath.isEmpty(); }

    SceneState state;
    PagePictureRecord pictureRecord;
    QSize pictureSize;
    QColor background;
    int id = -1;
    QDateTime createTime;
    QString pageName;
    QString imageFilePath;
    QString stateFilePath;
    QString imageKey;
    QString stateKey;
    QSharedPointer<QMutex> saveMutex;
    // Snapshots are numbered as taken: a higher number holds the newer page.
    quint64 seq = 0;
};
