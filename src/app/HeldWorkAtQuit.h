#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class SaveBoardContentThread;

// The end of the quit sequence for the teacher's work that cannot be written: once the saves
// the quit started (each a last try of what is held) have ended, what is still held is told in a
// box that lets the teacher go back and free room, or quit. When nobody can be asked (a signal),
// or the teacher quits, it is kept in a folder of his on another volume (AsideFolder) that the
// next start brings back from; what cannot be kept anywhere is lost, and the log says so.
class HeldWorkAtQuit : public QObject
{
    Q_OBJECT
public:
    // lists: the writer of the day lists, whose writes are waited for as the page saves are.
    explicit HeldWorkAtQuit(SaveBoardContentThread *lists, QObject *parent = nullptr);

    // Waits for the saves, then asks (ask) or keeps aside; done(true) goes on quitting,
    // done(false) stays (the teacher went back).
    void start(bool ask, std::function<void(bool quit)> done);
    bool running() const { return bool(m_done); }
    // Nobody can be asked any more (a signal came): a box shown now closes, and what is held
    // is kept aside.
    void askNoMore();

    // Keeps what is held in the first aside folder where it all fits; returns that folder
    // (empty when nothing could be kept).
    static QString keepAside();

private:
    void poll();
    void decide();

    QPointer<SaveBoardContentThread> m_lists;
    QTimer m_poll;
    QElapsedTimer m_waited;
    std::function<void(bool)> m_done;
    bool m_ask = false;
    bool m_asking = false;
};
