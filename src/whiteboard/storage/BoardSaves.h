#pragma once

#include "BoardPageSnapshot.h"

#include <QDateTime>
#include <QString>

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
    // The same at quit; then what is held is saved at once, a last try; what still cannot be
    // written is logged as lost.
    static bool waitForSavesAtQuit(int msecs);

private:
    static void track(QThread *t);
    static void pageDone(const BoardPageSnapshot &s, bool saved);
    static void connectMark(SaveScreenMarkThread *t, const QString &key, const QDateTime &created);
};
