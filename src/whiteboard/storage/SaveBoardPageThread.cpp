#include "SaveBoardPageThread.h"

#include "AtomicFile.h"
#include "BoardFolders.h"
#include "Logger.h"
#include "LoginUser.h"
#include "PageUploadThread.h"
#include "SceneStateFile.h"
#include "SharedMutexes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

bool SaveBoardPageThread::writePicture(const QImage &image, const QString &path, const char *format, qint64 *bytes,
                                       int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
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
    return AtomicFile::write(path, data, nullptr, errorNumber);
}

SaveBoardPageThread::SaveBoardPageThread(QObject *parent)
    : QThread(parent)
    , m_unionId(LoginUser::getUserLoginWXId())
{
    // Its failures reach the GUI thread queued.
    qRegisterMetaType<WriteFailure>();
}

void SaveBoardPageThread::setScene(BoardPageSource *page)
{
    m_snapshot = BoardPageSnapshot::take(page);
}

SaveBoardPageThread::Files SaveBoardPageThread::writeFiles(const BoardPageSnapshot &s)
{
    Files f;
    QMutexLocker saveLock(s.saveMutex.data());
    if (s.seq != 0 && BoardPageSnapshot::writtenSeq(s.imageFilePath) > s.seq) {
        // A save of a newer snapshot of the page came first: it wrote and uploads the page.
        Logger::s_add(QStringLiteral("page %1: an older save left out, a newer one was written").arg(s.pageName));
        f.saved = true;
        f.superseded = true;
        return f;
    }
    qint64 imageBytes = 0;
    qint64 stateBytes = 0;
    int imageError = 0;
    int stateError = 0;
    f.imageSaved = writePicture(s.picture(), s.imageFilePath, "JPG", &imageBytes, &imageError);
    if (!f.imageSaved)
        Logger::s_add(QStringLiteral("save image file %1 failed: %2")
                          .arg(s.imageFilePath, WriteFailure::of(imageError, s.imageFilePath, imageBytes).logText()));
    f.stateSaved = writeSceneStateFile(&s.state, s.stateFilePath, &stateBytes, &stateError);
    if (!f.stateSaved)
        Logger::s_add(QStringLiteral("save state file %1 failed: %2")
                          .arg(s.stateFilePath, WriteFailure::of(stateError, s.stateFilePath, stateBytes).logText()));

    // A page without a scene rectangle has no picture to write: its state file is the page.
    if (!f.imageSaved && imageBytes > 0)
        f.failure = WriteFailure::of(imageError, s.imageFilePath, imageBytes + stateBytes);
    else if (!f.stateSaved)
        f.failure = WriteFailure::of(stateError, s.stateFilePath, imageBytes + stateBytes);
    if (f.failure.isFailure()) {
        Logger::s_add(
            QStringLiteral("page %1 not saved: %2 in %3").arg(s.pageName, f.failure.logText(), f.failure.folder()));
    } else {
        BoardPageSnapshot::noteWritten(s.imageFilePath, s.seq);
        f.saved = true;
    }
    return f;
}

void SaveBoardPageThread::run()
{
    const BoardPageSnapshot &s = m_snapshot;
    if (!s.isValid())
        return;
    const QString type = QStringLiteral("1");
    // The page's files are written first, apart from any upload: a save never waits for the
    // network before its page is on the disk.
    const Files files = writeFiles(s);
    m_filesWritten = true;
    if (files.superseded) {
        emit filesDone(true, WriteFailure());
        return;
    }
    emit imageFileSaved(s.imageFilePath, files.imageSaved);
    emit stateFileSaved(s.stateFilePath, files.stateSaved);
    emit filesDone(files.saved, files.failure);
    const bool imageSaved = files.imageSaved;
    const bool stateSaved = files.stateSaved;

    const qlonglong fileSize = QFileInfo(s.imageFilePath).size();
    if (!imageSaved) {
        emit imageFileUploaded(QString(), false, type, fileSize);
        return;
    }
    // Only a state file written in this run goes up; without it the page has no index entry and
    // does not wait in the queue: its save made again (HeldSaves) uploads it.
    const bool whole = stateSaved && !s.stateKey.isEmpty();
    PageUploadRecord record = PageUploadRecord::page(s, m_unionId);
    if (!whole) {
        record.statePath.clear();
        record.stateKey.clear();
    }
    // Saves of the whole program upload one after the other; the files go up as they are on
    // the disk then (a later save of the page may have written them again meanwhile). What
    // cannot go up now waits in the queue.
    const PageUploadThread::Sent sent = PageUploadThread::uploadFromSave(
        record, whole, whole ? pictureCopyNames(s) : QStringList(), &cloudTransferMutex);
    // A state file that did not go up leaves the picture without an index entry: nothing is told.
    if (sent != PageUploadThread::Sent::NotTheState)
        emit imageFileUploaded(s.imageKey, sent == PageUploadThread::Sent::All && whole, type, fileSize);
}

QStringList SaveBoardPageThread::pictureCopyNames(const BoardPageSnapshot &s)
{
    if (s.state.pixmapItems.isEmpty())
        return QStringList();
    return BoardFolders::pictureCopyNames(s.stateFilePath);
}
