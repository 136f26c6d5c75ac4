#include "SaveScreenMarkThread.h"

#include "ApiOssCppServer.h"
#include "AppFolder.h"
#include "BoardFolders.h"
#include "BoardPageSnapshot.h"
#include "BoardPageSource.h"
#include "Logger.h"
#include "SaveBoardPageThread.h"
#include "UploadSlot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>

SaveScreenMarkThread::SaveScreenMarkThread(QObject *parent)
    : QThread(parent)
{}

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

QString SaveScreenMarkThread::reserveMarkFilePath(const QDate &day, const QDateTime &time)
{
    const QDir dir = BoardFolders::getMarkDirByDate(day);
    QDateTime stamp = time;
    for (int tries = 0; tries < 100000; ++tries) {
        const QString path = dir.filePath(stamp.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".png"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path; // an empty file holds the name until the picture replaces it
        if (!QFileInfo::exists(path))
            return QString();
        stamp = stamp.addSecs(1);
    }
    return QString();
}

QString SaveScreenMarkThread::markObjectKey(const QDate &day, const QString &fileName)
{
    return QStringLiteral("BraskoSaves/%1/%2/ScreenMarks/%3")
        .arg(day.toString(QStringLiteral("yyyyMMdd")), AppFolder::deviceId(), fileName);
}

void SaveScreenMarkThread::run()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QString type = QStringLiteral("2");
    QString path = reserveMarkFilePath(day, now);
    const bool reserved = !path.isEmpty();
    if (!reserved) // the name it would have had, for the log
        path = BoardFolders::getMarkDirByDate(day).filePath(now.toString(QStringLiteral("yyyyMMddhhmmss")) +
                                                            QStringLiteral(".png"));

    QImage picture = m_markPicture;
    if (!m_boardPicture.isNull() && !m_markPicture.isNull()) {
        QImage combined(m_boardPicture.width() * 2, m_boardPicture.height(), QImage::Format_RGBA8888);
        combined.fill(Qt::transparent);
        QPainter painter(&combined);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(0, 0, m_markPicture);
        painter.drawImage(m_boardPicture.width(), 0, m_boardPicture);
        painter.end();
        picture = combined;
    }

    // Without a claimed name nothing is written: the name may be another mark's.
    const bool saved = reserved && SaveBoardPageThread::writePicture(picture, path, "PNG");
    if (!saved) {
        Logger::s_add(QStringLiteral("save file %1 failed").arg(path));
        if (reserved && QFileInfo(path).size() == 0)
            QFile::remove(path); // the empty name holder
    }
    emit screenMarkSaved(path, saved);

    const qlonglong fileSize = reserved ? QFileInfo(path).size() : 0;
    if (!saved) {
        emit imageFileUploaded(QString(), false, type, fileSize);
        return;
    }
    const QString key = markObjectKey(day, QFileInfo(path).fileName());
    const UploadSlot slot;
    if (!slot.isHeld()) {
        Logger::s_add(QStringLiteral("upload of mark %1 not started: %2 uploads are waiting already")
                          .arg(QFileInfo(path).fileName())
                          .arg(UploadSlot::limit()));
        emit imageFileUploaded(key, false, type, fileSize);
        return;
    }
    ApiOssCppServer oss;
    const bool uploaded = oss.UpLoadFileToOSS(path, key, SaveBoardPageThread::bucketName());
    if (!uploaded)
        Logger::s_add(QStringLiteral("upload image file %1 to %2 failed").arg(path, key));
    emit imageFileUploaded(key, uploaded, type, fileSize);
}
