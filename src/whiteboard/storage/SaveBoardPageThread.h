#pragma once

#include "BoardPageSnapshot.h"

#include <QThread>

class BoardPageSource;

// Saves one page in the background from a snapshot taken on the GUI thread: encodes the
// picture as JPEG, writes it and the state file atomically beside each other, uploads the
// picture, the copies of the inserted pictures that the state file names (beside the
// state file's key) and then the state file to the "braskosave" bucket. Holds cloudTransferMutex,
// then the page's save mutex (BoardPageSnapshot::saveMutexFor, shared by every save of the
// page's files), for the whole run.
// Use on the GUI thread: new thread without parent, setScene(page), connect finished to
// deleteLater and imageFileUploaded to the page's index slot, start(); the page may change
// or go away at once.
class SaveBoardPageThread : public QThread
{
    Q_OBJECT
public:
    explicit SaveBoardPageThread(QObject *parent = nullptr);

    // GUI thread, before start(): snapshots the page. The page is not used afterwards.
    void setScene(BoardPageSource *page);
    void setSnapshot(const BoardPageSnapshot &snapshot) { m_snapshot = snapshot; }
    const BoardPageSnapshot &snapshot() const { return m_snapshot; }

    static QString bucketName() { return QStringLiteral("braskosave"); }
    // Encodes the picture in memory, then writes the file atomically; false for a null picture.
    static bool writePicture(const QImage &image, const QString &path, const char *format);
    // The picture copies (file names beside the state file) that the page's state file,
    // written from s, names: the copies this save needs in the cloud.
    static QStringList pictureCopyNames(const BoardPageSnapshot &s);

signals:
    void stateFileSaved(QString filePath, bool succeed);
    void imageFileSaved(QString filePath, bool succeed);
    void imageFileUploaded(QString filePath, bool succeed, QString type, qlonglong fileSize);

protected:
    void run() override;

private:
    BoardPageSnapshot m_snapshot;
};
