#pragma once

#include <QThread>

#include <functional>

// Downloads the updater program, its detached signature and the update package
// into the application folder. They replace the previous files only when all of
// them arrived and the signature verifies against the configured public key;
// then IsUpdater is set so that the next start hands over to the updater.
// Frees itself when run() ends.
class DownloadUpdaterThread : public QThread
{
    Q_OBJECT
public:
    explicit DownloadUpdaterThread(QObject *parent = nullptr);

    bool restartAfterDownload = false;

    // Starts the download; the program's end waits for it.
    void begin();

    // A restart asked for by a finished download: the program starts again once
    // its event loop has ended (called after exec() returns).
    static bool restartRequested();
    static bool startRequestedRestart();

    // The program's quit sequence (the main window's: the open page is saved), run on the GUI
    // thread for a restart; without one the event loop just ends. Empty clears it.
    static void setQuitSequence(std::function<void()> quit);

signals:
    void downloadSuccess(bool b);

protected:
    void run() override;

private:
    bool download();
};
