#include "HeldWorkAtQuit.h"

#include "AsideFolder.h"
#include "AsideWork.h"
#include "BoardFolders.h"
#include "BoardSaves.h"
#include "HeldSaves.h"
#include "HeldWorkBoxes.h"
#include "Logger.h"
#include "SaveBoardContentThread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <cerrno>

HeldWorkAtQuit::HeldWorkAtQuit(SaveBoardContentThread *lists, QObject *parent)
    : QObject(parent)
    , m_lists(lists)
{
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, &HeldWorkAtQuit::poll);
}

void HeldWorkAtQuit::start(bool ask, std::function<void(bool)> done)
{
    m_done = std::move(done);
    m_ask = ask;
    m_waited.start();
    m_poll.start();
}

void HeldWorkAtQuit::askNoMore()
{
    m_ask = false;
    // The box's own loop returns as if the window system closed it.
    if (m_asking) {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    }
}

void HeldWorkAtQuit::poll()
{
    auto writing = [this] { return BoardSaves::writing() || (m_lists && !m_lists->waitForIdle(0)); };
    // A hung disk holds the quit no longer than the bound; the board's end logs what is left.
    if (writing() && m_waited.elapsed() < BoardSaves::kQuitWriteBoundMsecs)
        return;
    // The results of the saves that ended are taken: what failed is held now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (writing() && m_waited.elapsed() < BoardSaves::kQuitWriteBoundMsecs)
        return;
    m_poll.stop();
    decide();
}

void HeldWorkAtQuit::decide()
{
    const QList<HeldSaves::Work> work = HeldSaves::work();
    if (!work.isEmpty() && m_ask) {
        Logger::s_add(QStringLiteral("quit: %1 held unsaved, the teacher is asked").arg(work.size()));
        QStringList refused;
        const QString place =
            AsideFolder::choose(AsideFolder::candidates(), BoardFolders::getLocationDir().path(), &refused);
        m_asking = true;
        const bool quit = HeldWorkBoxes::askToQuit(work, place.isEmpty() ? place : AsideWork::folderIn(place));
        m_asking = false;
        if (!quit && m_ask) {
            Logger::s_add(QStringLiteral("quit: the teacher went back to free room"));
            QDir().rmdir(place);
            const auto done = std::move(m_done);
            m_done = nullptr;
            done(false);
            return;
        }
    }
    if (!work.isEmpty())
        keepAside();
    const auto done = std::move(m_done);
    m_done = nullptr;
    done(true);
}

QString HeldWorkAtQuit::keepAside()
{
    const QString saves = BoardFolders::getLocationDir().path();
    QStringList candidates = AsideFolder::candidates();
    QStringList refused;
    while (!candidates.isEmpty() && !HeldSaves::work().isEmpty()) {
        const QString place = AsideFolder::choose(candidates, saves, &refused);
        if (place.isEmpty())
            break;
        candidates = candidates.mid(candidates.indexOf(place) + 1);
        const QString folder = AsideWork::folderIn(place);
        WriteFailure failure;
        errno = 0;
        const bool made = QDir().mkpath(folder);
        if (!made)
            failure = WriteFailure::of(errno, folder, 0);
        const QStringList left = made ? HeldSaves::keepAside(folder, &failure) : QStringList{folder};
        if (left.isEmpty()) {
            Logger::s_add(QStringLiteral("quit: the work held unsaved is kept in %1, on another volume than %2")
                              .arg(folder, saves));
            return folder;
        }
        refused << (failure.isFailure() ? QStringLiteral("%1 did not take all of it: %2 in %3")
                                              .arg(place, failure.logText(), failure.folder())
                                        : QStringLiteral("%1 did not take all of it").arg(place));
    }
    Logger::s_add(QStringLiteral("quit: no folder aside takes the work held unsaved: %1")
                      .arg(refused.join(QStringLiteral("; "))));
    return QString();
}
