#pragma once

#include "BoardPageSnapshot.h"
#include "WriteFailure.h"

#include <QThread>

#include <atomic>

class BoardPageSource;

// Saves one page in the background from a snapshot taken on the GUI thread: encodes the
// picture as JPEG, writes it and the state file atomically beside each other under the page's
// save mutex (BoardPageSnapshot::saveMutexFor, shared by every save of the page's files), then,
// holding cloudTransferMutex only, uploads the picture, the copies of the inserted pictures
// that the state file names (beside the state file's key) and then the state file to the
// "braskosave" bucket. The two locks are never held together: the files of a page never wait
// for an upload. The upload is put in the page upload queue first and sent at once when an
// UploadSlot is free (PageUploadThread::uploadFromSave); one that could not start or failed
// waits there for the queue's thread. imageFileUploaded tells whether it went up in this save.
// Use on the GUI thread: new thread without parent, setScene(page), connect finished to
// deleteLater and imageFileUploaded to the page's index slot, start(); the page may change
// or go away at once.
class SaveBoardPageThread : public QThread
{
    Q_OBJECT
public:
    // On the GUI thread: it takes the user logged in now.
    explicit SaveBoardPageThread(QObject *parent = nullptr);

    // GUI thread, before start(): snapshots the page. The page is not used afterwards.
    void setScene(BoardPageSource *page);
    void setSnapshot(const BoardPageSnapshot &snapshot) { m_snapshot = snapshot; }
    const BoardPageSnapshot &snapshot() const { return m_snapshot; }

    // Encodes the picture in memory, then writes the file atomically; false for a null picture.
    // bytes: the encoded size, when encoding succeeded; errorNumber: the system's error of a
    // write that failed (0 when none is known).
    static bool writePicture(const QImage &image, const QString &path, const char *format, qint64 *bytes = nullptr,
                             int *errorNumber = nullptr);
    // The page's files written at once on this thread, under the page's save mutex.
    struct Files
    {
        // The files are on the disk: written now, or by a save of a newer snapshot before.
        bool saved = false;
        bool superseded = false;
        bool imageSaved = false;
        bool stateSaved = false;
        WriteFailure failure;
    };
    static Files writeFiles(const BoardPageSnapshot &s);

    // The user logged in when the save was made: its index entry names him.
    QString unionId() const { return m_unionId; }
    // True once the page's files were written (or failed): only the upload is left.
    bool filesWritten() const { return m_filesWritten; }
    // The picture copies (file names beside the state file) that the page's state file,
    // written from s, names: the copies this save needs in the cloud.
    static QStringList pictureCopyNames(const BoardPageSnapshot &s);

signals:
    void stateFileSaved(QString filePath, bool succeed);
    void imageFileSaved(QString filePath, bool succeed);
    void imageFileUploaded(QString filePath, bool succeed, QString type, qlonglong fileSize);
    // Once the files step is over: succeed when the page's files are on the disk, else why not.
    void filesDone(bool succeed, WriteFailure failure);

protected:
    void run() override;

private:
    BoardPageSnapshot m_snapshot;
    std::atomic<bool> m_filesWritten{false};
    // The user logged in when the save was made, for the index entry of an upload that waits.
    QString m_unionId;
};
