#include "BoardPages.h"

#include "AsideWork.h"
#include "BoardFolders.h"
#include "BoardListWidget.h"
#include "BoardPageSnapshot.h"
#include "BoardSaves.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "HeldSaves.h"
#include "Logger.h"
#include "LoginUser.h"
#include "MessageBoxCustom.h"
#include "PageAllowance.h"
#include "PageFileReader.h"
#include "PageListFile.h"
#include "ReadInPartBox.h"
#include "SaveBoardContentThread.h"
#include "SaveFailureText.h"
#include "ScreenGeometry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <limits>

BoardPages::BoardPages(BoardView *view)
    : m_view(view)
    , m_contentWriter(new SaveBoardContentThread(view))
    , m_retireTimer(new QTimer(view))
{
    BoardScene::setSaveFailureTeller(&tellSaveFailure);
    // A day list that cannot be written is held as a page is, and saved again with it.
    QPointer<SaveBoardContentThread> writer = m_contentWriter;
    QObject::connect(m_contentWriter, &SaveBoardContentThread::listHeld, view,
                     [this, writer](const QString &path, const WriteFailure &failure) {
                         m_heldLists.insert(path, failure);
                         HeldSaves::hold(
                             path, failure,
                             [writer] {
                                 if (writer)
                                     writer->retryHeld();
                             },
                             {},
                             [writer, path](const QDir &root, WriteFailure *why) {
                                 const QString relative = AsideWork::relativePath(path);
                                 if (!writer || relative.isEmpty())
                                     return false;
                                 const QString folder = QFileInfo(root.filePath(relative)).path();
                                 errno = 0;
                                 if (!root.mkpath(folder)) {
                                     *why = WriteFailure::of(errno, folder, 0);
                                     return false;
                                 }
                                 return writer->keepHeldAside(path, root.filePath(relative), why);
                             },
                             HeldSaves::PageList, QFileInfo(path).completeBaseName());
                     });
    QObject::connect(m_contentWriter, &SaveBoardContentThread::listReleased, view,
                     [](const QString &path) { HeldSaves::release(path); });
    m_retireTimer->setInterval(0);
    QObject::connect(m_retireTimer, &QTimer::timeout, view, [this] { deleteOneRetired(); });
}

BoardPages::~BoardPages()
{
    delete m_retireTimer;
    m_retireTimer = nullptr;
    for (const QPointer<BoardScene> &s : qAsConst(m_retired))
        delete s.data();
    m_retired.clear();
    // Nobody is asked any more. The lists being written are waited for (a hung disk no longer
    // than the bound), then every list held unsaved, one that failed meanwhile included, gets a
    // last try.
    BoardScene::setSaveFailureTeller(nullptr);
    QDeadlineTimer bound(BoardSaves::kQuitWriteBoundMsecs);
    m_contentWriter->waitForIdle(int(bound.remainingTime()));
    m_contentWriter->retryHeld();
    const bool idle = m_contentWriter->waitForIdle(int(bound.remainingTime()));
    for (const QString &path : m_contentWriter->heldLists())
        Logger::s_add(QStringLiteral("quit: %1 could not be saved (%2), it is lost")
                          .arg(path, m_heldLists.value(path).logText()));
    if (idle) {
        delete m_contentWriter;
    } else {
        // Its write hangs: it is left to the end of the process, which does not wait for it.
        Logger::s_add(QStringLiteral("quit: a page list is still not written after %1 s, it is left unsaved")
                          .arg(BoardSaves::kQuitWriteBoundMsecs / 1000));
        m_contentWriter->setParent(nullptr);
    }
    m_contentWriter = nullptr;
    // Nothing can write those lists any more.
    for (auto it = m_heldLists.constBegin(); it != m_heldLists.constEnd(); ++it)
        HeldSaves::forget(it.key());
    BoardScene::waitForSavesAtQuit(3000);
}

void BoardPages::tellSaveFailure(const WriteFailure &failure)
{
    const QString kept = BoardView::tr("Your work is kept and saved again at the next save and when you quit.");
    const QString text = BoardView::tr("%1 %2", "A message, then what becomes of the work.")
                             .arg(SaveFailureText::message(failure), kept);
    MessageBoxCustom::showSubjectMessage(nullptr, BoardView::tr("Save Board"), SaveFailureText::subject(failure),
                                         Qt::AlignCenter, text, Qt::AlignHCenter | Qt::AlignTop,
                                         BoardView::tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
}

namespace {
// Ids are whole numbers in a page's name; a page file may hold the largest one there is.
constexpr int kMaxPageId = std::numeric_limits<int>::max();

int nextId(int id)
{
    return id < kMaxPageId ? id + 1 : id;
}
} // namespace

int BoardPages::generateUniqueSceneId() const
{
    int a = 0;
    for (BoardScene *s : qAsConst(m_view->scenes))
        a = qMax(a, s->id());
    // While a user is logged in, new ids also stay above those of the user's cloud pages.
    if (m_view->boardList && !LoginUser::getUserLoginWXId().isEmpty()) {
        const int c = m_view->boardList->getMaxMyCloudID();
        if (c > a)
            return c;
    }
    return nextId(a);
}

bool BoardPages::idTaken(int id, const QList<BoardScene *> &pages) const
{
    for (BoardScene *s : pages) {
        if (s->id() == id || s->additionsId() == id)
            return true;
    }
    for (const QPointer<BoardScene> &s : m_multiPenPages) {
        if (s && s->id() == id)
            return true;
    }
    return false;
}

int BoardPages::freeSceneId(const QDate &day, const QList<BoardScene *> &others)
{
    int start = generateUniqueSceneId();
    for (BoardScene *s : others)
        start = qMax(start, nextId(s->id()));
    // Files of a page that is not open (not listed, or not loaded) keep their name, and so do
    // the files a save has yet to write (it may wait behind another save of those files).
    QList<BoardScene *> pages = m_view->scenes + others;
    if (m_view->boardList)
        pages += m_view->boardList->myScenes();
    const QDir dir = BaseScene::getContentDirByDate(day);
    const QString prefix = day.toString(QStringLiteral("yyMMdd"));
    auto isFree = [&](int id) {
        const QString name = prefix + QString::asprintf("%02d", id);
        const QString image = dir.filePath(name + QStringLiteral(".jpg"));
        return !QFileInfo::exists(dir.filePath(name + QStringLiteral(".xml"))) && !QFileInfo::exists(image) &&
               !BoardPageSnapshot::savePending(image) && !idTaken(id, pages);
    };
    for (int id = qMax(start, 1);; ++id) {
        if (isFree(id))
            return id;
        if (id == kMaxPageId)
            break;
    }
    // Nothing free above: the lowest free id. There are fewer pages than ids.
    for (int id = 1;; ++id) {
        if (isFree(id))
            return id;
    }
}

void BoardPages::retire(BoardScene *s)
{
    m_retired.append(s);
    m_retireTimer->start();
}

void BoardPages::deleteOneRetired()
{
    while (!m_retired.isEmpty()) {
        BoardScene *s = m_retired.takeFirst().data();
        if (s) {
            delete s;
            break;
        }
    }
    if (m_retired.isEmpty())
        m_retireTimer->stop();
}

void BoardPages::dropPage(BoardScene *s)
{
    m_view->scenes.removeOne(s);
    if (s->isCloudAndLocal()) {
        s->setCloudAndLocal(false);
        return;
    }
    // A running save works from its own snapshot, so the page can go now.
    if (m_view->scene() == s)
        m_view->setBoardScene(nullptr, false);
    delete s;
}

QList<PageListEntry> BoardPages::listEntries() const
{
    QList<PageListEntry> entries;
    for (BoardScene *s : qAsConst(m_view->scenes)) {
        entries.append(SaveBoardContentThread::entryOf(s));
        // What was drawn on a page whose file is kept is listed right after it.
        if (s->additionsSaved())
            entries.append(PageListEntry{s->createTime().date(), s->additionsName()});
    }
    return entries;
}

bool BoardPages::save(int doSomeThing)
{
    m_contentWriter->addJob(doSomeThing, listEntries());
    return true;
}

void BoardPages::removeEmptyDayFolder(const QString &listPath)
{
    // Only a day folder of the board tree, and only when it is empty; never a folder above it.
    const QFileInfo info(listPath);
    const QString day = info.completeBaseName();
    const QDir dir = info.dir();
    if (info.suffix() != QLatin1String("pagelist") || dir.dirName() != day ||
        !QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid())
        return;
    if (QFileInfo(dir.absolutePath()).dir().absolutePath() != BaseScene::getRootDir().absolutePath())
        return;
    QDir(dir.absolutePath() + QStringLiteral("/..")).rmdir(day);
}

QList<BoardScene *> BoardPages::readPages(const QString &filePath, const QStringList &names, bool *renumbered,
                                          ReadInPartBox::Pages *partial)
{
    QList<BoardScene *> loaded;
    QList<BoardScene *> kept;
    for (BoardScene *s : qAsConst(m_view->scenes)) {
        if (s->isCloudAndLocal())
            kept.append(s);
    }
    QSet<QString> seen;
    QStringList pageNames;
    QStringList statePaths;
    // A page held unsaved is what was drawn on it, not its older files: its snapshot, by page.
    QHash<int, SceneState> heldStates;
    const QDir dir = QFileInfo(filePath).dir();
    for (const QString &name : names) {
        if (!PageListFile::isPageName(name) || seen.contains(name))
            continue;
        seen.insert(name);
        const QString statePath = dir.filePath(name + QStringLiteral(".xml"));
        const QString imagePath = dir.filePath(name + QStringLiteral(".jpg"));
        BoardPageSnapshot held;
        if (BoardSaves::heldPage(imagePath, &held)) {
            heldStates.insert(pageNames.size(), held.state);
            pageNames.append(name);
            continue;
        }
        // A listed page without any file was never drawn on (the day's new empty page): not
        // a missing file. A page with only its picture left is reported by the reader.
        if (!QFileInfo::exists(statePath) && !QFileInfo::exists(imagePath))
            continue;
        pageNames.append(name);
        statePaths.append(statePath);
    }
    // The files are read ahead on worker threads while the pages are made here, in list order;
    // together they hold no more than a day's allowance.
    PageAllowance day(PageAllowance::dayBytes);
    PageFileReader files(statePaths, &day);
    int nextFile = 0;
    for (int i = 0; i < pageNames.size(); ++i) {
        const QString &name = pageNames[i];
        SceneState state;
        if (heldStates.contains(i))
            state = heldStates.value(i);
        else if (!files.take(nextFile++, &state))
            continue;
        auto *page = new BoardScene(m_view);
        page->applySceneState(&state);
        page->setActiveView(m_view);
        // The page is saved under its listed name: the id follows the name when the stored
        // day matches it.
        if (page->fileNameNoSuffix() != name &&
            page->createTime().date().toString(QStringLiteral("yyMMdd")) == name.left(6))
            page->setId(name.mid(6).toInt());
        const bool renumber = page->fileNameNoSuffix() != name || idTaken(page->id(), kept + loaded);
        if (page->fileKept() && renumber) {
            // It could be kept under a new name only by saving what was read of it.
            Logger::s_add(QStringLiteral("page %1 was read in part and its name is taken: not opened").arg(name));
            delete page;
            continue;
        }
        if (page->fileKept()) {
            // What is drawn on it goes to a page of its own, right after it in the list.
            page->setAdditionsPage(freeSceneId(page->createTime().date(), loaded + QList<BoardScene *>{page}),
                                   [this] { save(SaveBoardContentThread::Rewrite); });
            partial->beside.append(qMakePair(name, page->additionsName()));
        } else if (page->readInPart()) {
            partial->kept.append(name);
        }
        if (renumber) {
            // Renumbered pages take a name no file has yet and are saved under it at once.
            page->setId(freeSceneId(page->createTime().date(), loaded));
            page->saveBoardPage(true);
            *renumbered = true;
        }
        loaded.append(page);
    }
    return loaded;
}

bool BoardPages::load(const QString &filePath)
{
    m_view->saveCurrentBoardScene(false);
    if (m_view->boardList)
        m_view->boardList->removeAllScenes(false, true);
    // What a write cut short by a crash or a power cut left beside the day's files goes.
    BoardFolders::removeStaleTemporaries(QFileInfo(filePath).dir());
    QStringList names;
    if (!PageListFile::readPageListFile(filePath, &names)) {
        removeEmptyDayFolder(filePath);
        return false;
    }
    bool renumbered = false;
    ReadInPartBox::Pages partial;
    const QList<BoardScene *> loaded = readPages(filePath, names, &renumbered, &partial);
    if (!partial.kept.isEmpty() || !partial.beside.isEmpty())
        QTimer::singleShot(0, m_view, [partial] { ReadInPartBox::tell(partial); });
    // Every load after the first that read its list shows the list of pages.
    const bool showList = BoardView::firstBoardLoadDone && !m_view->initializing;
    BoardView::firstBoardLoadDone = true;
    // A list naming nothing, or whose pages cannot be read, leaves the open pages.
    if (loaded.isEmpty()) {
        if (showList && names.isEmpty())
            m_view->showBoardList();
        return names.isEmpty();
    }
    const QList<BoardScene *> old = m_view->scenes;
    m_view->scenes = loaded;
    for (BoardScene *page : loaded)
        m_view->setBoardScene(page, true);
    for (BoardScene *s : old) {
        if (s->isCloudAndLocal())
            s->setCloudAndLocal(false);
        else
            retire(s);
    }
    if (renumbered)
        save(SaveBoardContentThread::Merge);
    if (showList)
        m_view->showBoardList();
    return true;
}

void BoardPages::remove(BoardScene *s)
{
    QList<BoardScene *> &scenes = m_view->scenes;
    const int i = scenes.indexOf(s);
    if (i < 0)
        return;
    if (scenes.size() <= 1) {
        MessageBoxCustom::showSubjectMessage(
            nullptr, BoardView::tr("Delete Board"), BoardView::tr("Remove board failed"), Qt::AlignCenter,
            BoardView::tr("you must keep a blackboard"), Qt::AlignHCenter | Qt::AlignTop, BoardView::tr("Got it"),
            QString(), MessageBoxCustom::PrimaryOk);
        return;
    }
    const int answer = MessageBoxCustom::showSubjectMessage(
        nullptr, BoardView::tr("Delete Board"), BoardView::tr("Delete Board"), Qt::AlignCenter,
        BoardView::tr("Are you sure you want to delete this page?"), Qt::AlignHCenter | Qt::AlignTop,
        BoardView::tr("OK"), BoardView::tr("Cancel"), MessageBoxCustom::PrimaryCancel);
    // The box is modal: the page may have gone meanwhile.
    const int at = scenes.indexOf(s);
    if (answer != MessageBoxCustom::ResultOk || at < 0 || scenes.size() <= 1)
        return;
    BoardScene *neighbour = at > 0 ? scenes.at(at - 1) : scenes.at(at + 1);
    // A page left for the neighbour keeps what was drawn on it.
    if (m_view->boardScene() != s)
        m_view->saveCurrentBoardScene(false);
    m_view->setBoardScene(neighbour, true);
    if (m_view->boardList) {
        m_view->boardList->setSelectedScene(neighbour);
        m_view->boardList->removeScene(s);
    }
    const PageListEntry removed = SaveBoardContentThread::entryOf(s);
    BoardSaves::dropHeldPage(s->imageFilePath());
    dropPage(s);
    m_contentWriter->addJob(SaveBoardContentThread::Rewrite, listEntries(), {removed});
}

BoardScene *BoardPages::newMultiPenPage()
{
    BoardScene *p = newPage();
    m_multiPenPages.removeAll(nullptr);
    m_multiPenPages.append(p);
    return p;
}

BoardScene *BoardPages::newPage()
{
    auto *p = new BoardScene(m_view);
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    p->setSceneRect(
        QRectF(screen.topLeft(), QSizeF(std::lround(screen.width() * 3.0), std::lround(screen.height() * 3.0))));
    p->setId(freeSceneId(p->createTime().date(), {}));
    return p;
}

void BoardPages::addNewPage()
{
    m_view->saveCurrentBoardScene(false);
    BoardScene *p = newPage();
    BoardScene *current = m_view->boardScene();
    if (!m_view->initializing && current) {
        p->setBackgroundStyle(current->backgroundStyle());
        p->setBackgroundColor(current->backgroundColor());
    }
    m_view->scenes.append(p);
    // A logged-in user's new page also enters the user's cloud list.
    if (m_view->boardList && !LoginUser::getUserLoginWXId().isEmpty()) {
        p->setCloudAndLocal(true);
        m_view->boardList->addToMyBoardList(p);
    }
    m_view->setBoardScene(p, true);
    save(SaveBoardContentThread::Merge);
}

void BoardPages::switchTo(BoardScene *s)
{
    m_view->saveCurrentBoardScene(false);
    m_view->setBoardScene(s, false);
}
