#pragma once

#include <QList>
#include <QString>
#include <QThread>

// Base of the stream player's worker threads: counts the threads that have not been
// freed yet (so that tests and owners can tell that none is left behind) and turns
// FFmpeg's error codes into text. A thread object is deleted only after its run() ended.
class MediaThread : public QThread
{
    Q_OBJECT
public:
    explicit MediaThread(QObject *parent = nullptr);
    ~MediaThread() override;

    // Worker threads of every stream that have not ended and been freed yet.
    static int running();
    // FFmpeg's text for an error code.
    static QString avErrorText(int code);
    // Lets go of the threads of a stream whose stop flags are set: they no longer signal
    // owner nor belong to it; one that never started goes at once; the others get waitMs
    // together to end, and one still in a network call ends on its own (the call is
    // interrupted) and frees itself when its owner made it do so on finished().
    static void release(const QList<MediaThread *> &threads, QObject *owner, int waitMs);
};
