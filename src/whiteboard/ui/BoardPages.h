#pragma once

#include "PageListFile.h"
#include "ReadInPartBox.h"
#include "WriteFailure.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class BaseScene;
class BoardScene;
class BoardView;
class QDate;
class SaveBoardContentThread;
class QTimer;

// The pages a board view keeps in memory and their files: numbering, new, switched and
// deleted pages, loading a day's page list and writing the lists.
class BoardPages
{
public:
    // Saves that fail tell why through a box; the day lists are held as the pages are.
    explicit BoardPages(BoardView *view);
    // The list writer finishes its queued and held lists; running page saves get a bounded
    // wait; what is left unsaved is logged.
    ~BoardPages();

    BoardPages(const BoardPages &) = delete;
    BoardPages &operator=(const BoardPages &) = delete;

    // The one writer of the day page lists.
    SaveBoardContentThread *contentWriter() const { return m_contentWriter; }

    int generateUniqueSceneId() const;
    // An id no open, multi-pen or cloud page has, no page file of that day uses and no running
    // save is about to write.
    int freshPageId(const QDate &day) { return freeSceneId(day, {}); }
    // A page sized for the primary screen with a free id; not yet open.
    BoardScene *newPage();
    // A page for the multi-pen mode: not in the page list, but its id stays reserved while it
    // lives (it frees itself after its save).
    BoardScene *newMultiPenPage();
    // Opens a new page after the current one, with its background when the view is set up.
    void addNewPage();
    void switchTo(BoardScene *s);
    // Asks, then deletes a page and shows its neighbour; the last page stays.
    void remove(BoardScene *s);
    bool load(const QString &filePath);
    bool save(int doSomeThing);

private:
    static void tellSaveFailure(const WriteFailure &failure);
    // An id above the open ids whose page files do not exist yet on the page's day and that no
    // running save is about to write; the lowest such id when there is none above.
    int freeSceneId(const QDate &day, const QList<BoardScene *> &others);
    // Held by one of pages or by a multi-pen page.
    bool idTaken(int id, const QList<BoardScene *> &pages) const;
    // Drops a page from the open pages: a cloud-and-local page stays alive, any other goes.
    void dropPage(BoardScene *s);
    // The open pages read from a day list; renumbered pages are saved at once. partial gets the
    // pages shown in part: those that keep records unread, and those whose file was read only in
    // part with the page beside each that takes what is drawn on it (such a page that would need
    // a new name is not opened: its files stay as they are).
    QList<BoardScene *> readPages(const QString &filePath, const QStringList &names, bool *renumbered,
                                  ReadInPartBox::Pages *partial);
    // The day lists' entries of the open pages, each page beside one whose file is kept right
    // after it.
    QList<PageListEntry> listEntries() const;
    void removeEmptyDayFolder(const QString &listPath);
    // A page the view no longer holds goes one pass of the event loop after another: taking a
    // crowded page apart costs about as much as building it, and the new day is shown first.
    void retire(BoardScene *s);
    void deleteOneRetired();

    BoardView *m_view;
    SaveBoardContentThread *m_contentWriter = nullptr;
    // Multi-pen pages still alive.
    QList<QPointer<BoardScene>> m_multiPenPages;
    QList<QPointer<BoardScene>> m_retired;
    // The day lists the writer held at some time, with why.
    QHash<QString, WriteFailure> m_heldLists;
    QTimer *m_retireTimer = nullptr;
};
