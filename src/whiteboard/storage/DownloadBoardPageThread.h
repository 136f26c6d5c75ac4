#pragma once

#include "MyBoardInfo.h"

#include <QList>
#include <QThread>

// Downloads the files of cloud pages into the day's "MyBlackBoard" folder: for each record
// the picture, the state file and then the inserted pictures that the state file names
// (from beside the state file's address). A record whose picture and state file both
// arrived gets its local paths; any other is left as it was. Only whole 2xx answers within
// the time-out count; every file is replaced atomically, so a failed download leaves an
// earlier file. File names are checked before they form a local path.
// One job: setBoardInfoList, start, and on finished getBoardInfoList.
class DownloadBoardPageThread : public QThread
{
    Q_OBJECT
public:
    explicit DownloadBoardPageThread(QObject *parent = nullptr);

    void setBoardInfoList(const QList<MyBoardInfo> &list) { m_boardInfoList = list; }
    void getBoardInfoList(QList<MyBoardInfo> &list) { list = m_boardInfoList; }

    // The folder of the local copies of record index of list: the day's "MyBlackBoard"
    // folder, or, when an earlier record of the list has a file of the same name (pages of
    // two devices), a sub-folder named by the record's id. Empty for a record whose time
    // is no time. Made when missing.
    static QString localFolderOf(const QList<MyBoardInfo> &list, int index);

    // One blocking GET into path through a network access manager of the calling thread.
    bool downloadFile(const QString &url, const QString &path);

    // The bound on each transfer (15 s); tests make it small.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // A larger answer is refused.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

protected:
    void run() override;

private:
    void downloadPage(MyBoardInfo &info, const QString &folder);

    QList<MyBoardInfo> m_boardInfoList;
    int m_timeoutMs = 15000;
};
