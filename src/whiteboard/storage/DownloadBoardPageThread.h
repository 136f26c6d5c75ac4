#pragma once

#include "CloudDayAllowance.h"
#include "MyBoardInfo.h"
#include "WriteFailure.h"

#include <QList>
#include <QStringList>
#include <QThread>

// Downloads the files of cloud pages into the day's "MyBlackBoard" folder: for each record
// the picture, the state file and then the inserted pictures that the state file names
// (from beside the state file's address). A record whose picture and state file both
// arrived gets its local paths; any other is left as it was. Only whole 2xx answers within
// the time-out count; every file is replaced atomically, so a failed download leaves an
// earlier file. File names are checked before they form a local path.
// Every file is counted against the day's allowance and its disk's room before it is written
// (CloudDayAllowance); past either the day stops, and the files it wrote are removed again.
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

    // One blocking GET into path through a network access manager of the calling thread,
    // counted against the day's allowance. False, with a log line naming the cause, when the
    // file did not come or could not be written.
    bool downloadFile(const QString &url, const QString &path);

    // The bound on each transfer (15 s); tests make it small.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // A larger answer is refused.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;
    // What the day may write (CloudDayAllowance's day); tests make it small.
    void setAllowance(const CloudDayAllowance &allowance) { m_allowance = allowance; }

    // Stops the download: an answer waited for is dropped and no file is written any more; the
    // thread ends soon after. What it wrote stays (whole files).
    void stop() { requestInterruption(); }

    // Why the day stopped before its end: Fits when it did not (or stop() ended it). Its files
    // written were removed then.
    CloudDayAllowance::Refusal refusal() const { return m_refusal; }
    // The disk's failure, for a refusal of the disk.
    WriteFailure diskFailure() const { return m_diskFailure; }
    // What the day took, in files and bytes.
    const CloudDayAllowance &allowance() const { return m_allowance; }

protected:
    void run() override;

private:
    // False when the day stops.
    bool downloadPage(MyBoardInfo &info, const QString &folder);
    // The day stops for refusal at path; false, for the callers to return.
    bool refuse(CloudDayAllowance::Refusal refusal, const WriteFailure &disk);
    void removeWritten();
    bool stopping() const { return m_refusal != CloudDayAllowance::Fits || isInterruptionRequested(); }

    QList<MyBoardInfo> m_boardInfoList;
    int m_timeoutMs = 15000;
    CloudDayAllowance m_allowance;
    CloudDayAllowance::Refusal m_refusal = CloudDayAllowance::Fits;
    WriteFailure m_diskFailure;
    // The files this download wrote, in order.
    QStringList m_written;
};
