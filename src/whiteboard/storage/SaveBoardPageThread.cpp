#include "SaveBoardPageThread.h"

#include "ApiOssCppServer.h"
#include "AtomicFile.h"
#include "BoardFolders.h"
#include "Logger.h"
#include "SceneStateFile.h"
#include "SharedMutexes.h"
#include "UploadSlot.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStorageInfo>

bool SaveBoardPageThread::writePicture(const QImage &image, const QString &path, const char *format, qint64 *bytes)
{
    if (image.isNull())
        return false;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return false;
    buffer.close();
    if (bytes)
        *bytes = data.size();
    return AtomicFile::write(path, data);
}

bool SaveBoardPageThread::lacksRoom(const QString &folder, qint64 bytes)
{
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < bytes;
}

SaveBoardPageThread::SaveBoardPageThread(QObject *parent)
    : QThread(parent)
{}

void SaveBoardPageThread::setScene(BoardPageSource *page)
{
    m_snapshot = BoardPageSnapshot::take(page);
}

void SaveBoardPageThread::run()
{
    const BoardPageSnapshot &s = m_snapshot;
    if (!s.isValid())
        return;
    const QString type = QStringLiteral("1");
    bool imageSaved = false;
    bool stateSaved = false;
    {
        // The page's files are written first, apart from any upload: a save never waits for
        // the network before its page is on the disk.
        QMutexLocker saveLock(s.saveMutex.data());
        qint64 imageBytes = 0;
        qint64 stateBytes = 0;
        imageSaved = writePicture(s.picture(), s.imageFilePath, "JPG", &imageBytes);
        if (!imageSaved)
            Logger::s_add(QStringLiteral("save image file %1 failed").arg(s.imageFilePath));
        emit imageFileSaved(s.imageFilePath, imageSaved);

        stateSaved = writeSceneStateFile(&s.state, s.stateFilePath, &stateBytes);
        if (!stateSaved)
            Logger::s_add(QStringLiteral("save state file %1 failed").arg(s.stateFilePath));
        emit stateFileSaved(s.stateFilePath, stateSaved);

        const QString folder = QFileInfo(s.stateFilePath).absolutePath();
        const bool pictureFailed = !imageSaved && imageBytes > 0;
        if ((pictureFailed || !stateSaved) && lacksRoom(folder, imageBytes + stateBytes)) {
            Logger::s_add(QStringLiteral("page %1 not saved: no room left in %2").arg(s.pageName, folder));
            emit noRoomToSave(folder);
        }
        m_filesWritten = true;
    }

    const qlonglong fileSize = QFileInfo(s.imageFilePath).size();
    if (!imageSaved) {
        emit imageFileUploaded(QString(), false, type, fileSize);
        return;
    }
    // Only a few uploads wait or run at once: beyond them the page stays on the disk alone.
    const UploadSlot slot;
    if (!slot.isHeld()) {
        Logger::s_add(QStringLiteral("upload of page %1 not started: %2 uploads are waiting already")
                          .arg(s.pageName)
                          .arg(UploadSlot::limit()));
        emit imageFileUploaded(s.imageKey, false, type, fileSize);
        return;
    }
    // Saves of the whole program upload one after the other; the files go up as they are on
    // the disk then (a later save of the page may have written them again meanwhile).
    QMutexLocker transferLock(&cloudTransferMutex);
    ApiOssCppServer oss;
    if (!oss.UpLoadFileToOSS(s.imageFilePath, s.imageKey, bucketName())) {
        Logger::s_add(QStringLiteral("upload image file %1 to %2 failed").arg(s.imageFilePath, s.imageKey));
        emit imageFileUploaded(s.imageKey, false, type, fileSize);
        return;
    }
    // Only a state file written in this run goes up; without it the page has no index entry.
    if (!stateSaved || s.stateKey.isEmpty()) {
        emit imageFileUploaded(s.imageKey, false, type, fileSize);
        return;
    }
    // The picture copies that this state file names go up beside it first, so that the
    // page is whole wherever its state file can be read.
    const QDir dir = QFileInfo(s.stateFilePath).absoluteDir();
    for (const QString &name : pictureCopyNames(s)) {
        const QString key = BoardFolders::keyBeside(s.stateKey, name);
        if (!oss.UpLoadFileToOSS(dir.filePath(name), key, bucketName())) {
            Logger::s_add(QStringLiteral("upload picture file %1 to %2 failed").arg(dir.filePath(name), key));
            emit imageFileUploaded(s.imageKey, false, type, fileSize);
            return;
        }
    }
    if (oss.UpLoadFileToOSS(s.stateFilePath, s.stateKey, bucketName()))
        emit imageFileUploaded(s.imageKey, true, type, fileSize);
}

QStringList SaveBoardPageThread::pictureCopyNames(const BoardPageSnapshot &s)
{
    if (s.state.pixmapItems.isEmpty())
        return QStringList();
    return BoardFolders::pictureCopyNames(s.stateFilePath);
}
