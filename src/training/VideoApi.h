#pragma once

#include "LiveInitParam.h"
#include "RecordFilesInfo.h"
#include "RecordInitParam.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Client of the classroom recording device's HTTP interface. Every request waits for
// its reply in a local event loop, at most 5000 ms, and keeps the code of the last
// failure on the object.
class VideoApi : public QObject
{
    Q_OBJECT
public:
    enum NetWorkHttpErrorType { NoError = 0, RequestTimeout = 1, ServerError = 2 };
    Q_ENUM(NetWorkHttpErrorType)
    // int-sized: a caller may pass a number outside the list; it sends nothing.
    enum VideoRecordStatus : int { RecordStart = 0, RecordStop = 1, RecordPause = 2, RecordContinue = 3 };
    Q_ENUM(VideoRecordStatus)
    enum VideoLiveStatus : int { LiveStart = 0, LiveStop = 1 };
    Q_ENUM(VideoLiveStatus)

    static constexpr int kTimeoutMs = 5000;
    static constexpr int kPageSize = 20;
    // Bounds of one listing: the entries kept (folders and files together; a month of a busy
    // classroom holds a few thousand), and bytes accepted in one reply. A listing that offers
    // more stops there with a log line and keeps what it read.
    static constexpr int kMaxListingEntries = 20000;
    static constexpr qint64 kMaxReplyBytes = 1 << 20;
    // How long a command's answer is still awaited after its time-out: no longer than the
    // device was allowed for the command itself.
    static constexpr int kLateAnswerMs = kTimeoutMs;

    explicit VideoApi(QObject *parent = nullptr);
    ~VideoApi() override;

    // After a command's time-out, when the device had received the whole command, its reply
    // is kept (at most kLateAnswerMs) instead of aborted, so that the caller can follow what
    // the device did with it: lateAnswerEnded tells.
    void setWatchLateAnswers(bool watch) { m_watchLate = watch; }
    // A command that timed out may still be carried out by the device.
    bool hasLateAnswer() const { return m_late != nullptr; }
    // The last request on this object ended by its time-out (not by an answer or a network error).
    bool timedOut() const { return m_timedOut; }

    // The device address: TrainingIP when it holds a valid IPv4 address, else empty.
    static QString deviceAddress();
    // The file-server address of one recorded file, each piece percent-encoded as one
    // path segment; empty when a piece is empty, "." or "..".
    static QString recordFileUrl(const QString &root, const QString &dir, const QString &name);
    // What the pages show for a failure that set no code: the request did not reach the device.
    static QString networkErrorText();
    // The text of error(), or networkErrorText() when the last failure left no code.
    QString errorText();

signals:
    // The reply of a command that timed out has ended: answered when the device answered it
    // (late), ok when that answer was a success as the command's own test reads it.
    void lateAnswerEnded(bool answered, bool ok);

public slots:
    bool startRecord();
    bool stopRecord();
    bool pauseRecord();
    bool continueRecord();
    bool startLive();
    bool stopLive();
    bool setStartRtspLive(bool b);
    bool setChannelTop(qlonglong a);
    bool setRecorderEnable(int a, int i);
    bool initRecordChannelInfo(QList<RecordInitParam> list);
    bool initLiveChannelInfo(QList<LiveInitParam> list);
    bool setChannelName(QJsonObject &json);
    QString getSysTime();
    QString error();
    NetWorkHttpErrorType errorCode();

    bool doRequest(VideoRecordStatus status);
    bool doRequest(VideoLiveStatus status);
    bool doRequest(bool dupRtsp);
    bool doRequest(qlonglong mainChannel);
    bool doRequest(int channelEnable, int iCount);
    bool doRequest(QList<RecordInitParam> list);
    bool doRequest(QList<LiveInitParam> list);
    bool doRequest(QJsonObject &json);
    QString doRequest();
    QByteArray doRequest(QString pageIndex, QString pageSize);
    QByteArray doRequest(QString pageIndex, QString pageSize, QString date);

    bool getRecordFiles(QString pageIndex, QString pageSize, RecordFilesInfo &list);
    bool getRecordFiles(QString pageIndex, QString pageSize, QString date, RecordFilesInfo &list);
    bool getRecordAllFiles(RecordFilesInfo &list);
    bool getRecordFilesByDate(QString date, RecordFilesInfo &list);
    bool parsRecordInfo(QByteArray data, RecordFilesInfo &list);

    QString getPlayLiveRtsp();
    QString getPlayStream0();
    QString getPlayStream1();
    QString getPlayStream2();
    QString getPlayStream3();
    QString getPlayStream4();
    QString getPlayStream5();
    QString getPlayStream6();

private:
    // A command's test of the device's answer: its result, setting the code as it reads.
    using Judge = bool (VideoApi::*)(const QByteArray &body);

    // One exchange: true with the body when a reply came in time without a network
    // error; false otherwise (the code is 1 after a time-out, else unchanged). A command
    // (with the test of its answer) changes the device's state and its late answer may be
    // watched; a read (no test) does not.
    bool exchange(const QByteArray &verb, const QString &path, const QByteArray &body, const QByteArray &contentType,
                  bool withLength, QByteArray *reply, Judge judge);
    void watchLateAnswer(QNetworkReply *reply, Judge judge);
    bool formCommand(const QString &path, const QByteArray &form);
    bool jsonCommand(const QString &path, const QJsonObject &json);
    // "OK" test of the command replies.
    bool judgeOk(const QByteArray &body);
    // The duplicate-RTSP switch: the device echoes its state, whichever was asked for.
    bool judgeDupRtsp(const QByteArray &body);
    QByteArray listingPage(const QString &pageIndex, const QString &pageSize, const QString *date);
    bool allPages(const QString *date, RecordFilesInfo &list);
    QString streamUrl(int n);

    QTimer timer;
    NetWorkHttpErrorType errorType = NoError;
    bool m_busy = false;
    bool m_timedOut = false;
    bool m_watchLate = false;
    QNetworkReply *m_late = nullptr;
};
