#include "SaveBoardPageThread.h"

#include "ApiOssCppServer.h"
#include "AtomicFile.h"
#include "BoardFolders.h"
#include "Logger.h"
#include "SceneStateFile.h"
#include "SharedMutexes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

bool SaveBoardPageThread::writePicture(const QImage &image, const QString &path, const char *format)
{
    if (image.isNull())
        return false;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return false;
    buffer.close();
    return AtomicFile::write(path, data);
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
    QMutexLocker transferLock(&cloudTransferMutex);
    QMutexLocker saveLock(s.saveMutex.data());

    const QString type = QStringLiteral("1");
    const bool imageSaved = writePicture(s.picture(), s.imageFilePath, "JPG");
    if (!imageSaved)
        Logger::s_add(QStringLiteral("save image file %1 failed").arg(s.imageFilePath));
    emit imageFileSaved(s.imageFilePath, imageSaved);

    const bool stateSaved = writeSceneStateFile(&s.state, s.stateFilePath);
    if (!stateSaved)
        Logger::s_add(QStringLiteral("save state file %1 failed").arg(s.stateFilePath));
    emit stateFileSaved(s.stateFilePath, stateSaved);

    const qlonglong fileSize = QFileInfo(s.imageFilePath).size();
    if (!imageSaved) {
        emit imageFileUploaded(QString(), false, type, fileSize);
        return;
    }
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
