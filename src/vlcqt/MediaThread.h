#pragma once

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
};
