#pragma once

#include "WriteFailure.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QThread>

class BoardPageSource;

// Saves a screen mark in the background: the annotated screenshot, with the side board
// page to its right when there is one, as a PNG in the day's "ScreenMarks" folder, then
// uploads it to the "braskosave" bucket (through the page upload queue: a mark that cannot go
// up now waits there, PageUploadThread). The scenes are rendered on the GUI thread by the
// setters; the thread never touches them, so they may go as soon as the setters return.
class SaveScreenMarkThread : public QThread
{
    Q_OBJECT
public:
    // On the GUI thread: it takes the user logged in now.
    explicit SaveScreenMarkThread(QObject *parent = nullptr);

    // GUI thread, before start(); a null scene leaves the previous picture.
    void setMarkScene(BoardPageSource *page);
    void setBoardScene(BoardPageSource *page);
    QImage markPicture() const { return m_markPicture; }
    QImage boardPicture() const { return m_boardPicture; }
    // A save made again: the pictures and the time of the first save (the mark keeps its name
    // and day). Before start().
    void setPictures(const QImage &mark, const QImage &board)
    {
        m_markPicture = mark;
        m_boardPicture = board;
    }
    void setTime(const QDateTime &time) { m_time = time; }
    // The user logged in when the mark was made: its index entry names him.
    QString unionId() const { return m_unionId; }
    QDateTime time() const { return m_time; }

    // Claims a free mark file in the day's "ScreenMarks" folder: named by the time, one
    // second later for each name taken. Empty when the folder cannot take a file (errorNumber:
    // the system's error then).
    static QString reserveMarkFilePath(const QDate &day, const QDateTime &time, int *errorNumber = nullptr);
    // Writes the mark named by time (its board picture, if any, to its right) at once on this
    // thread. path: the file written, or the one meant; failure: why it was not written (none
    // for a mark without picture: there is nothing to write).
    static bool writeMark(const QImage &mark, const QImage &board, const QDateTime &time, QString *path,
                          WriteFailure *failure);
    // "BraskoSaves/<day>/<device id>/ScreenMarks/<file name>".
    static QString markObjectKey(const QDate &day, const QString &fileName);

signals:
    void screenMarkSaved(QString filePath, bool succeed);
    // The mark could not be written (not emitted for a mark without picture).
    void saveFailed(WriteFailure failure);
    void imageFileUploaded(QString filePath, bool succeed, QString type, qlonglong fileSize);

protected:
    void run() override;

private:
    QImage m_markPicture;
    QImage m_boardPicture;
    // The time the mark is named by; now when the thread starts unless set.
    QDateTime m_time;
    // The user logged in when the mark was made, for the index entry of an upload that waits.
    QString m_unionId;
};
