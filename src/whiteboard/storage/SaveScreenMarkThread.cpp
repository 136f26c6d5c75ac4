#include "SaveScreenMarkThread.h"

#include "AppFolder.h"
#include "BoardFolders.h"
#include "BoardPageSnapshot.h"
#include "BoardPageSource.h"
#include "Logger.h"
#include "LoginUser.h"
#include "PageUploadThread.h"
#include "SaveBoardPageThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>

#include <cerrno>

SaveScreenMarkThread::SaveScreenMarkThread(QObject *parent)
    : QThread(parent)
    , m_unionId(LoginUser::getUserLoginWXId())
{
    // Its failures reach the GUI thread queued.
    qRegisterMetaType<WriteFailure>();
}

void SaveScreenMarkThread::setMarkScene(BoardPageSource *page)
{
    if (!page)
        return;
    QGraphicsScene *scene = page->pageScene();
    const QRectF rect = scene->sceneRect();
    QImage image(rect.size().toSize(), QImage::Format_RGBA8888);
    if (!image.isNull()) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        scene->render(&painter, QRectF(image.rect()), rect, Qt::KeepAspectRatio);
    }
    m_markPicture = image;
}

void SaveScreenMarkThread::setBoardScene(BoardPageSource *page)
{
    if (page)
        m_boardPicture = BoardPageSnapshot::renderPagePicture(page, QImage::Format_RGBA8888);
}

QString SaveScreenMarkThread::reserveMarkFilePath(const QDate &day, const QDateTime &time, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    const QDir dir = BoardFolders::getMarkDirByDate(day);
    QDateTime stamp = time;
    for (int tries = 0; tries < 100000; ++tries) {
        const QString path = dir.filePath(stamp.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".png"));
        QFile file(path);
        errno = 0;
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path; // an empty file holds the name until the picture replaces it
        const int error = errno;
        if (!QFileInfo::exists(path)) {
            if (errorNumber)
                *errorNumber = error;
            return QString();
        }
        stamp = stamp.addSecs(1);
    }
    return QString();
}

QString SaveScreenMarkThread::markObjectKey(const QDate &day, const QString &fileName)
{
    return QStringLiteral("BraskoSaves/%1/%2/ScreenMarks/%3")
        .arg(day.toString(QStringLiteral("yyyyMMdd")), AppFolder::deviceId(), fileName);
}

bool SaveScreenMarkThread::writeMark(const QImage &mark, const QImage &board, const QDateTime &time, QString *path,
                                     WriteFailure *failure)
{
    const QDate day = time.date();
    int error = 0;
    *path = reserveMarkFilePath(day, time, &error);
    const bool reserved = !path->isEmpty();
    if (!reserved) // the name it would have had, for the log
        *path = BoardFolders::getMarkDirByDate(day).filePath(time.toString(QStringLiteral("yyyyMMddhhmmss")) +
                                                             QStringLiteral(".png"));

    QImage picture = mark;
    if (!board.isNull() && !mark.isNull()) {
        QImage combined(board.width() * 2, board.height(), QImage::Format_RGBA8888);
        combined.fill(Qt::transparent);
        QPainter painter(&combined);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(0, 0, mark);
        painter.drawImage(board.width(), 0, board);
        painter.end();
        picture = combined;
    }

    // Without a claimed name nothing is written: the name may be another mark's.
    qint64 bytes = 0;
    const bool saved = reserved && SaveBoardPageThread::writePicture(picture, *path, "PNG", &bytes, &error);
    *failure = WriteFailure();
    if (!saved) {
        Logger::s_add(QStringLiteral("save file %1 failed: %2")
                          .arg(*path, WriteFailure::of(error, *path, bytes).logText()));
        if (reserved && QFileInfo(*path).size() == 0)
            QFile::remove(*path); // the empty name holder
        // A mark without a picture has nothing to save, and nothing to save again.
        if (!picture.isNull()) {
            *failure = WriteFailure::of(error, *path, bytes);
            Logger::s_add(QStringLiteral("screen mark %1 not saved: %2 in %3")
                              .arg(QFileInfo(*path).fileName(), failure->logText(), failure->folder()));
        }
    }
    return saved;
}

void SaveScreenMarkThread::run()
{
    if (!m_time.isValid())
        m_time = QDateTime::currentDateTime();
    const QDate day = m_time.date();
    const QString type = QStringLiteral("2");
    QString path;
    WriteFailure failure;
    const bool saved = writeMark(m_markPicture, m_boardPicture, m_time, &path, &failure);
    if (failure.isFailure())
        emit saveFailed(failure);
    emit screenMarkSaved(path, saved);

    const qlonglong fileSize = saved ? QFileInfo(path).size() : 0;
    if (!saved) {
        emit imageFileUploaded(QString(), false, type, fileSize);
        return;
    }
    const QString key = markObjectKey(day, QFileInfo(path).fileName());
    // Sent at once when a slot is free, else (or when it fails) it waits in the queue.
    const PageUploadThread::Sent sent = PageUploadThread::uploadFromSave(
        PageUploadRecord::mark(path, key, m_time, m_unionId), true, QStringList(), nullptr);
    emit imageFileUploaded(key, sent == PageUploadThread::Sent::All, type, fileSize);
}
