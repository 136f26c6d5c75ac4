#include "VideoApi.h"

#include "AnswerBuffer.h"
#include "Logger.h"
#include "NetworkAccess.h"
#include "ReplyTimeout.h"
#include "Settings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

const QByteArray kFormType = QByteArrayLiteral("application/x-www-form-urlencoded");
const QByteArray kJsonType = QByteArrayLiteral("application/json");

QByteArray compactJson(const QJsonObject &o)
{
    // QJsonObject keeps its keys sorted, so the text has them in ascending order.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString accountValue(const char *key)
{
    const QVariant v = Settings().optionValue(QLatin1String(key));
    return v.isNull() ? QStringLiteral("tavok") : v.toString();
}

// Strings only: a missing key or another JSON type leaves the target as it was.
void readString(const QJsonObject &o, const char *key, QString *target)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        *target = v.toString();
}

} // namespace

VideoApi::VideoApi(QObject *parent)
    : QObject(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<QList<RecordInitParam>>("QList<RecordInitParam>");
        qRegisterMetaType<QList<LiveInitParam>>("QList<LiveInitParam>");
        qRegisterMetaType<RecordFilesInfo>("RecordFilesInfo");
        return true;
    }();
    Q_UNUSED(registered)
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kTimeoutMs);
}

VideoApi::~VideoApi()
{
    if (m_late) {
        m_late->disconnect(this);
        m_late->abort();
        m_late->deleteLater();
    }
}

QString VideoApi::deviceAddress()
{
    const QString ip = Settings().trainingIP();
    QHostAddress address;
    if (ip.split(QLatin1Char('.')).size() != 4 || !address.setAddress(ip) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    return ip;
}

QString VideoApi::recordFileUrl(const QString &root, const QString &dir, const QString &name)
{
    QString url = QStringLiteral("http://%1:9090").arg(deviceAddress());
    for (const QString &piece : {root, dir, name}) {
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            return QString();
        url += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(piece));
    }
    return url;
}

bool VideoApi::exchange(const QByteArray &verb, const QString &path, const QByteArray &body,
                        const QByteArray &contentType, bool withLength, QByteArray *replyBody, Judge judge)
{
    QNetworkAccessManager *nam = NetworkAccess::networkAccessManager;
    if (!nam)
        return false;
    if (m_busy) {
        // One request at a time per object; a nested call on the same object fails at once.
        qWarning("VideoApi: request refused, another one is still waiting on this object");
        return false;
    }
    m_timedOut = false;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + deviceAddress() + path, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (withLength)
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply *reply = verb == "GET" ? NetworkAccess::get(nam, request, kMaxReplyBytes)
                                         : NetworkAccess::post(nam, request, body, kMaxReplyBytes);

    // The whole command went out: the device has it, whatever it answers and when.
    bool delivered = false;
    connect(reply, &QNetworkReply::uploadProgress, this, [&delivered](qint64 sent, qint64 total) {
        if (total > 0 && sent == total)
            delivered = true;
    });

    QPointer<VideoApi> self(this);
    m_busy = true;
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    timer.start(kTimeoutMs);
    if (!reply->isFinished())
        loop.exec();

    if (!self) {
        // The owner deleted this object while it waited.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
        return false;
    }
    m_busy = false;
    if (!timer.isActive()) {
        errorType = RequestTimeout;
        m_timedOut = true;
        // Only this call's own connections: the answer's buffer goes on taking it.
        reply->disconnect(this);
        if (m_watchLate && judge && delivered && !m_late) {
            watchLateAnswer(reply, judge);
        } else {
            reply->abort();
            reply->deleteLater();
        }
        return false;
    }
    timer.stop();
    bool ok = false;
    if (!AnswerBuffer::refusal(reply).isEmpty()) {
        errorType = ServerError;
    } else if (reply->error() == QNetworkReply::NoError) {
        *replyBody = AnswerBuffer::take(reply);
        ok = true;
    }
    reply->disconnect();
    reply->deleteLater();
    return ok;
}

void VideoApi::watchLateAnswer(QNetworkReply *reply, Judge judge)
{
    m_late = reply;
    ReplyTimeout::watch(reply, kLateAnswerMs);
    QElapsedTimer since;
    since.start();
    auto ended = [this, reply, since, judge] {
        if (m_late != reply)
            return;
        const bool givenUp = ReplyTimeout::timedOut(reply);
        Logger::s_add(givenUp ? QStringLiteral("Device command given up %1 ms after its time-out").arg(since.elapsed())
                              : QStringLiteral("Device command ended %1 ms after its time-out").arg(since.elapsed()));
        // A network error (the connection dropped) is no answer either; a refused one (too
        // large, announcing more, encoded) is, as it would be in time.
        const bool refused = !AnswerBuffer::refusal(reply).isEmpty();
        const bool answered = !givenUp && (refused || reply->error() == QNetworkReply::NoError);
        bool ok = false;
        if (!answered)
            errorType = RequestTimeout;
        else if (refused)
            errorType = ServerError;
        else
            ok = (this->*judge)(AnswerBuffer::take(reply));
        reply->disconnect(this);
        reply->deleteLater();
        m_late = nullptr;
        emit lateAnswerEnded(answered, ok);
    };
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, ended, Qt::QueuedConnection);
    else
        connect(reply, &QNetworkReply::finished, this, ended);
}

bool VideoApi::judgeOk(const QByteArray &body)
{
    if (body.contains("OK")) {
        errorType = NoError;
        return true;
    }
    if (body.contains("FAILED"))
        errorType = ServerError;
    return false;
}

bool VideoApi::formCommand(const QString &path, const QByteArray &form)
{
    QByteArray body;
    return exchange("POST", path, form, kFormType, true, &body, &VideoApi::judgeOk) && judgeOk(body);
}

bool VideoApi::jsonCommand(const QString &path, const QJsonObject &json)
{
    const QByteArray text = compactJson(json);
    Logger::s_add(QString::fromUtf8(text));
    QByteArray body;
    return exchange("POST", path, text, kJsonType, false, &body, &VideoApi::judgeOk) && judgeOk(body);
}

bool VideoApi::startRecord()
{
    return doRequest(RecordStart);
}
bool VideoApi::stopRecord()
{
    return doRequest(RecordStop);
}
bool VideoApi::pauseRecord()
{
    return doRequest(RecordPause);
}
bool VideoApi::continueRecord()
{
    return doRequest(RecordContinue);
}
bool VideoApi::startLive()
{
    return doRequest(LiveStart);
}
bool VideoApi::stopLive()
{
    return doRequest(LiveStop);
}
bool VideoApi::setStartRtspLive(bool b)
{
    return doRequest(b);
}
bool VideoApi::setChannelTop(qlonglong a)
{
    return doRequest(a);
}
bool VideoApi::setRecorderEnable(int a, int i)
{
    return doRequest(a, i);
}
bool VideoApi::initRecordChannelInfo(QList<RecordInitParam> list)
{
    return doRequest(list);
}
bool VideoApi::initLiveChannelInfo(QList<LiveInitParam> list)
{
    return doRequest(list);
}
bool VideoApi::setChannelName(QJsonObject &json)
{
    return doRequest(json);
}
QString VideoApi::getSysTime()
{
    return doRequest();
}

QString VideoApi::error()
{
    switch (errorType) {
    case RequestTimeout:
        return tr("Request timeout, please check network connection or IP Settings");
    case ServerError:
        return tr("Server exception, please check device");
    default:
        return QString();
    }
}

QString VideoApi::networkErrorText()
{
    return tr("Network error, please check network connection or IP Settings");
}

QString VideoApi::errorText()
{
    const QString text = error();
    return text.isEmpty() ? networkErrorText() : text;
}

VideoApi::NetWorkHttpErrorType VideoApi::errorCode()
{
    return errorType;
}

bool VideoApi::doRequest(VideoRecordStatus status)
{
    static const char *const cmds[] = {"cmd=startRecord", "cmd=stopRecord", "cmd=pauseRecord", "cmd=continueRecord"};
    const QByteArray form = status >= RecordStart && status <= RecordContinue ? QByteArray(cmds[status]) : QByteArray();
    return formCommand(QStringLiteral("/action/SetRecordTopic"), form);
}

bool VideoApi::doRequest(VideoLiveStatus status)
{
    const QByteArray form = status == LiveStart  ? QByteArray("cmd=startLive")
                            : status == LiveStop ? QByteArray("cmd=stopLive")
                                                 : QByteArray();
    return formCommand(QStringLiteral("/action/SetLiveTopic"), form);
}

bool VideoApi::doRequest(bool dupRtsp)
{
    const QByteArray form = QStringLiteral("chnId=%1").arg(QStringLiteral("0")).toLatin1() +
                            QStringLiteral("&cmd=dupRtsp[%1]").arg(boolText(dupRtsp)).toLatin1();
    QByteArray body;
    return exchange("POST", QStringLiteral("/action/SetChannelTopic"), form, kFormType, true, &body,
                    &VideoApi::judgeDupRtsp) &&
           judgeDupRtsp(body);
}

bool VideoApi::judgeDupRtsp(const QByteArray &body)
{
    if (body.contains("dupRtsp[true]") || body.contains("dupRtsp[false]")) {
        errorType = NoError;
        return true;
    }
    errorType = ServerError;
    return false;
}

bool VideoApi::doRequest(qlonglong mainChannel)
{
    return formCommand(QStringLiteral("/action/SetFilmViewTopic"),
                       QByteArray("cmd=mainChn[") + QByteArray::number(mainChannel) + ']');
}

bool VideoApi::doRequest(int channelEnable, int iCount)
{
    // Device inputs and the recording tags they write: computer -> teacher,
    // teacher -> student1, student -> student2.
    static const char *const channels[] = {"computer", "teacher", "student"};
    static const char *const files[] = {"teacher", "student1", "student2"};
    QJsonArray rows;
    for (int r = 0; r < iCount; ++r) {
        QJsonObject row;
        row.insert(QStringLiteral("ChannelName"), r < 3 ? QString::fromLatin1(channels[r]) : QString());
        row.insert(QStringLiteral("UniqueName"), QString::number(r + 1));
        row.insert(QStringLiteral("FileName"), r < 3 ? QString::fromLatin1(files[r]) : QString());
        const bool enabled = r < 32 && ((static_cast<unsigned>(channelEnable) >> r) & 1u);
        row.insert(QStringLiteral("FileEnable"), boolText(enabled));
        rows.append(row);
    }
    QJsonObject json;
    json.insert(QStringLiteral("ChannelRecordSettings"), rows);
    return jsonCommand(QStringLiteral("/action/SetChannelTopic?cmd=record"), json);
}

bool VideoApi::doRequest(QList<RecordInitParam> list)
{
    QJsonArray rows;
    for (const RecordInitParam &p : list) {
        QJsonObject row;
        row.insert(QStringLiteral("ChannelName"), p.channelName);
        row.insert(QStringLiteral("UniqueName"), QString::number(p.uniqueName));
        row.insert(QStringLiteral("FileEnable"), boolText(p.fileEnable));
        row.insert(QStringLiteral("FileName"), p.fileName);
        row.insert(QStringLiteral("FileFormat"), p.fileFormat);
        row.insert(QStringLiteral("FileBitrate"), p.fileBitrate);
        row.insert(QStringLiteral("FileFps"), p.fileFps);
        row.insert(QStringLiteral("FileVr"), p.fileVr);
        rows.append(row);
    }
    QJsonObject json;
    json.insert(QStringLiteral("ChannelRecordSettings"), rows);
    return jsonCommand(QStringLiteral("/action/SetChannelTopic?cmd=record"), json);
}

bool VideoApi::doRequest(QList<LiveInitParam> list)
{
    QJsonArray rows;
    for (const LiveInitParam &p : list) {
        QJsonObject row;
        row.insert(QStringLiteral("ChannelName"), p.channelName);
        row.insert(QStringLiteral("UniqueName"), QString::number(p.uniqueName));
        row.insert(QStringLiteral("LiveName"), p.liveName);
        row.insert(QStringLiteral("LiveEnable"), boolText(p.liveEnable));
        row.insert(QStringLiteral("LiveBitrate"), p.liveBitrate);
        row.insert(QStringLiteral("LiveFps"), p.liveFps);
        row.insert(QStringLiteral("LiveVr"), p.liveVr);
        row.insert(QStringLiteral("LiveServerIp"), p.liveServerIp);
        row.insert(QStringLiteral("LiveServerPort"), p.liveServerPort);
        row.insert(QStringLiteral("LiveFormat"), p.liveFormat);
        rows.append(row);
    }
    QJsonObject json;
    json.insert(QStringLiteral("ChannelLivingSettings"), rows);
    return jsonCommand(QStringLiteral("/action/SetChannelTopic?cmd=live"), json);
}

bool VideoApi::doRequest(QJsonObject &json)
{
    return jsonCommand(QStringLiteral("/action/SetCustomInfo?name=ChannelName.config&info=body"), json);
}

QString VideoApi::doRequest()
{
    QByteArray body;
    if (!exchange("GET", QStringLiteral("/SysDateTimeUpdata"), QByteArray(), kFormType, false, &body, nullptr))
        return QString();
    if (body.isEmpty() || !body.contains("sysTimeTopic")) {
        errorType = ServerError;
        return QString();
    }
    errorType = NoError;
    QString text = QString::fromLocal8Bit(body);
    text.remove(QStringLiteral("<sysTimeTopic[sysTime["));
    text.remove(QStringLiteral("]]>"));
    return text;
}

QByteArray VideoApi::listingPage(const QString &pageIndex, const QString &pageSize, const QString *date)
{
    // The account travels in the query, as the device expects; this address is never logged.
    const QString path = QStringLiteral("/action/SetFileListTopic?cmd=getFiles&userName=%1&password=%2&fingerId=123")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(accountValue("TrainingUserName"))),
                                  QString::fromLatin1(QUrl::toPercentEncoding(accountValue("TrainingPassword"))));
    QJsonObject json;
    json.insert(QStringLiteral("PageIndex"), pageIndex);
    json.insert(QStringLiteral("PageSize"), pageSize);
    if (date)
        json.insert(QStringLiteral("Key"), *date);
    QByteArray body;
    if (!exchange("POST", path, compactJson(json), kJsonType, false, &body, nullptr))
        return QByteArray();
    errorType = body.isEmpty() ? ServerError : NoError;
    return body;
}

QByteArray VideoApi::doRequest(QString pageIndex, QString pageSize)
{
    return listingPage(pageIndex, pageSize, nullptr);
}

QByteArray VideoApi::doRequest(QString pageIndex, QString pageSize, QString date)
{
    return listingPage(pageIndex, pageSize, &date);
}

bool VideoApi::parsRecordInfo(QByteArray data, RecordFilesInfo &list)
{
    if (data.isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (!doc.isObject())
        return true;
    const QJsonObject o = doc.object();
    readString(o, "AllTotal", &list.allTotal);
    readString(o, "AllFile", &list.allFile);
    readString(o, "Total", &list.total);
    readString(o, "Root", &list.root);
    const QJsonValue dirs = o.value(QLatin1String("Dirs"));
    if (!dirs.isArray())
        return true;
    for (const QJsonValue &d : dirs.toArray()) {
        if (!d.isObject())
            continue;
        const QJsonObject dobj = d.toObject();
        RecordDirInfo dir;
        readString(dobj, "Dir", &dir.dir);
        readString(dobj, "StartTime", &dir.startTime);
        readString(dobj, "EndTime", &dir.endTime);
        const QJsonValue files = dobj.value(QLatin1String("Files"));
        if (files.isArray()) {
            for (const QJsonValue &f : files.toArray()) {
                if (!f.isObject())
                    continue;
                RecordFileInfo file;
                readString(f.toObject(), "Name", &file.name);
                readString(f.toObject(), "Size", &file.size);
                dir.files.append(file);
            }
        }
        list.dirs.append(dir);
    }
    return true;
}

bool VideoApi::getRecordFiles(QString pageIndex, QString pageSize, RecordFilesInfo &list)
{
    return parsRecordInfo(doRequest(pageIndex, pageSize), list);
}

bool VideoApi::getRecordFiles(QString pageIndex, QString pageSize, QString date, RecordFilesInfo &list)
{
    return parsRecordInfo(doRequest(pageIndex, pageSize, date), list);
}

bool VideoApi::allPages(const QString *date, RecordFilesInfo &list)
{
    list.dirs.clear();
    const QString size = QString::number(kPageSize);
    int room = kMaxListingEntries;
    for (int page = 1;; ++page) {
        RecordFilesInfo one;
        if (!parsRecordInfo(listingPage(QString::number(page), size, date), one))
            return false;
        list.allTotal = one.allTotal;
        list.allFile = one.allFile;
        list.root = one.root;
        list.total = one.total;
        // Each folder and each file is an entry; past the bound the listing ends here.
        bool full = false;
        for (RecordDirInfo &dir : one.dirs) {
            if (room <= 0) {
                full = true;
                break;
            }
            --room;
            if (dir.files.size() > room) {
                dir.files.erase(dir.files.begin() + room, dir.files.end());
                full = true;
            }
            room -= dir.files.size();
            list.dirs.append(std::move(dir));
        }
        if (full) {
            Logger::s_add(
                QStringLiteral("Device listing: stopped at %1 entries; the rest is not shown").arg(kMaxListingEntries));
            return true;
        }
        // The last page is one that is not full, whatever its count says.
        bool number = false;
        const int total = one.total.toInt(&number);
        if (!number || total < kPageSize || one.dirs.size() < kPageSize)
            return true;
    }
}

bool VideoApi::getRecordAllFiles(RecordFilesInfo &list)
{
    return allPages(nullptr, list);
}

bool VideoApi::getRecordFilesByDate(QString date, RecordFilesInfo &list)
{
    return allPages(&date, list);
}

QString VideoApi::getPlayLiveRtsp()
{
    return QStringLiteral("rtsp://%1:554/%2").arg(deviceAddress(), QStringLiteral("film"));
}

QString VideoApi::streamUrl(int n)
{
    return QStringLiteral("rtsp://%1:%2/sd_stream%3").arg(deviceAddress()).arg(1554 + 1000 * n).arg(n);
}

QString VideoApi::getPlayStream0()
{
    return streamUrl(0);
}
QString VideoApi::getPlayStream1()
{
    return streamUrl(1);
}
QString VideoApi::getPlayStream2()
{
    return streamUrl(2);
}
QString VideoApi::getPlayStream3()
{
    return streamUrl(3);
}
QString VideoApi::getPlayStream4()
{
    return streamUrl(4);
}
QString VideoApi::getPlayStream5()
{
    return streamUrl(5);
}
QString VideoApi::getPlayStream6()
{
    return streamUrl(6);
}
