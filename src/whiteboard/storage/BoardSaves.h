#pragma once

#include "BoardPageSnapshot.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QString>

#include <atomic>

class QThread;
class SaveBoardPageThread;
class SaveScreenMarkThread;

// The saves of pages and screen marks: made from what the GUI thread took of them, tracked
// while they run (quitting waits for them), and held (HeldSaves) when their files could not be
// written, until a save of them succeeds. A held page is its snapshot: the page itself may go,
// what was drawn on it stays until it is on the disk. GUI thread only.
class BoardSaves
{
public:
    // A save of the page snapshot s, tracked and connected; the caller adds its own
    // connections and starts it. Its uploaded page gets an index entry.
    static SaveBoardPageThread *preparePage(const BoardPageSnapshot &s);
    // Tracks and connects the mark save t whose pictures are set (the mark is named by its
    // first save's time, which this sets); the caller starts it.
    static void prepareMark(SaveScreenMarkThread *t, const QDateTime &created);

    // The held snapshot of the page whose picture is imageFilePath; false when none is held.
    static bool heldPage(const QString &imageFilePath, BoardPageSnapshot *s);
    // The page was deleted by the user: its held save is given up.
    static void dropHeldPage(const QString &imageFilePath);

    // Waits up to msecs for every running page and mark save; false when one still runs.
    static bool waitForSaves(int msecs);
    // True while a page or mark save has yet to end writing its files (its upload may follow).
    static bool writing();
    // The longest a quit waits for a save still writing the teacher's work.
    static constexpr int kQuitWriteBoundMsecs = 60000;
    // The same at quit; then a save still writing its files is waited for up to writeBoundMsecs
    // (what is left then is logged), and what is held, a save that failed meanwhile included,
    // is saved at once, a last try; what still cannot be written is logged as lost. False when
    // a save still ran after msecs.
    static bool waitForSavesAtQuit(int msecs, int writeBoundMsecs = kQuitWriteBoundMsecs);

private:
    // Set on the save thread once the result of a save's files step is posted.
    using WrittenFlag = QSharedPointer<std::atomic<bool>>;
    static WrittenFlag track(QThread *t);
    static void pageDone(const BoardPageSnapshot &s, bool saved);
    static void connectMark(SaveScreenMarkThread *t, const QString &key, const QDateTime &created);
};
