#pragma once

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QThread>

class BoardPageSource;

// Saves a screen mark in the background: the annotated screenshot, with the side board
// page to its right when there is one, as a PNG in the day's "ScreenMarks" folder, then
// uploads it to the "braskosave" bucket. The scenes are rendered on the GUI thread by the
// setters; the thread never touches them, so they may go as soon as the setters return.
class SaveScreenMarkThread : public QThread
{
    Q_OBJECT
public:
    explicit SaveScreenMarkThread(QObject *parent = nullptr);

    // GUI thread, before start(); a null scene leaves the previous picture.
    void setMarkScene(BoardPageSource *page);
    void setBoardScene(BoardPageSource *page);
    QImage markPicture() const { return m_markPicture; }
    QImage boardPicture() const { return m_boardPicture; }

    // Claims a free mark file in the day's "ScreenMarks" folder: named by the time, one
    // second later for each name taken. Empty when the folder cannot take a file.
    static QString reserveMarkFilePath(const QDate &day, const QDateTime &time);
    // "BraskoSaves/<day>/<device id>/ScreenMarks/<file name>".
    static QString markObjectKey(const QDate &day, const QString &fileName);

signals:
    void screenMarkSaved(QString filePath, bool succeed);
    void imageFileUploaded(QString filePath, bool succeed, QString type, qlonglong fileSize);

protected:
    void run() override;

private:
    QImage m_markPicture;
    QImage m_boardPicture;
};
