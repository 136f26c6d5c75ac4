#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class BaseScene;
class BoardScene;
class BoardView;
class QDate;
class SaveBoardContentThread;

// The pages a board view keeps in memory and their files: numbering, new, switched and
// deleted pages, loading a day's page list and writing the lists.
class BoardPages
{
public:
    explicit BoardPages(BoardView *view);
    // The list writer finishes its queued lists; running page saves get a bounded wait.
    ~BoardPages();

    BoardPages(const BoardPages &) = delete;
    BoardPages &operator=(const BoardPages &) = delete;

    // The one writer of the day page lists.
    SaveBoardContentThread *contentWriter() const { return m_contentWriter; }

    int generateUniqueSceneId() const;
    // An id no open or cloud page has and no page file of that day uses.
    int freshPageId(const QDate &day) { return freeSceneId(day, {}); }
    // A page sized for the primary screen with a free id; not yet open.
    BoardScene *newPage();
    // Opens a new page after the current one, with its background when the view is set up.
    void addNewPage();
    void switchTo(BoardScene *s);
    // Asks, then deletes a page and shows its neighbour; the last page stays.
    void remove(BoardScene *s);
    bool load(const QString &filePath);
    bool save(int doSomeThing);

private:
    // An id above the open ids whose page files do not exist yet on the page's day.
    int freeSceneId(const QDate &day, const QList<BoardScene *> &others);
    bool idTaken(int id, const QList<BoardScene *> &others) const;
    // Drops a page from the open pages: a cloud-and-local page stays alive, any other goes.
    void dropPage(BoardScene *s);
    // The open pages read from a day list; renumbered pages are saved at once.
    QList<BoardScene *> readPages(const QString &filePath, const QStringList &names, bool *renumbered);
    void removeEmptyDayFolder(const QString &listPath);
    QList<BaseScene *> openPages() const;

    BoardView *m_view;
    SaveBoardContentThread *m_contentWriter = nullptr;
};
