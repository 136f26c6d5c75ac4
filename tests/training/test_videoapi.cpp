#include "AppFolder.h"
#include "DeviceSimulator.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VideoApi.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QtTest>

#include <memory>

// The device client against the device stand-in: what goes on the wire, and how each
// answer is judged, with the error code it leaves.
class TestVideoApi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void requests_data();
    void requests();
    void replyRules_data();
    void replyRules();
    void deviceState();
    void deviceAnswers_data();
    void deviceAnswers();
    void stall_data();
    void stall();
    void address_data();
    void address();
    void oneRequestPerObject();
    void deletedWhileWaiting();
    void bodiesLogged();

private:
    // Runs operation `op` on api; gives its result as text.
    static QString run(VideoApi &api, const QString &op);
    static QString codeText(int code);

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
};

namespace {
const QByteArray kForm = "application/x-www-form-urlencoded";
const QByteArray kJson = "application/json";

QJsonObject channelNames()
{
    return QJsonObject{{QStringLiteral("board"), QStringLiteral("板书")},
                       {QStringLiteral("computer"), QStringLiteral("老师")},
                       {QStringLiteral("film"), QStringLiteral("电影")},
                       {QStringLiteral("student"), QStringLiteral("学生2")},
                       {QStringLiteral("teacher"), QStringLiteral("学生1")},
                       {QStringLiteral("teacher_full"), QStringLiteral("教师全景")}};
}

QJsonObject statusFault(const QString &path, int status, const QByteArray &body, int count = 1)
{
    return QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("body"), QString::fromUtf8(body)},
                       {QStringLiteral("count"), count}};
}
} // namespace

void TestVideoApi::initTestCase()
{
    m_dir.reset(new TestAppDir);
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->startAsTheDevice(), qPrintable(m_device->output()));
}

void TestVideoApi::init()
{
    QVERIFY(m_device->reset());
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

QString TestVideoApi::run(VideoApi &api, const QString &op)
{
    auto b = [](bool v) { return QString::fromLatin1(v ? "true" : "false"); };
    if (op == QLatin1String("startRecord"))
        return b(api.startRecord());
    if (op == QLatin1String("stopRecord"))
        return b(api.stopRecord());
    if (op == QLatin1String("pauseRecord"))
        return b(api.pauseRecord());
    if (op == QLatin1String("continueRecord"))
        return b(api.continueRecord());
    if (op == QLatin1String("recordStatus7"))
        return b(api.doRequest(VideoApi::VideoRecordStatus(7)));
    if (op == QLatin1String("startLive"))
        return b(api.startLive());
    if (op == QLatin1String("stopLive"))
        return b(api.stopLive());
    if (op == QLatin1String("dupRtspTrue"))
        return b(api.setStartRtspLive(true));
    if (op == QLatin1String("dupRtspFalse"))
        return b(api.setStartRtspLive(false));
    if (op == QLatin1String("mainChn1"))
        return b(api.setChannelTop(1));
    if (op == QLatin1String("mainChnMinus5"))
        return b(api.setChannelTop(-5));
    if (op == QLatin1String("mask1count3"))
        return b(api.setRecorderEnable(1, 3));
    if (op == QLatin1String("mask0count3"))
        return b(api.setRecorderEnable(0, 3));
    if (op == QLatin1String("mask7count3"))
        return b(api.setRecorderEnable(7, 3));
    if (op == QLatin1String("mask8count4"))
        return b(api.setRecorderEnable(8, 4));
    if (op == QLatin1String("mask1count0"))
        return b(api.setRecorderEnable(1, 0));
    if (op == QLatin1String("initRecord")) {
        RecordInitParam p;
        p.channelName = QStringLiteral("computer");
        p.uniqueName = 1;
        p.fileEnable = true;
        p.fileName = QStringLiteral("teacher");
        p.fileFormat = QStringLiteral("mp4");
        p.fileBitrate = QStringLiteral("4096");
        p.fileFps = QStringLiteral("25");
        p.fileVr = QStringLiteral("1920x1080");
        bool ok = false;
        // Reachable by name through the meta-object system, as its callers use it.
        QMetaObject::invokeMethod(&api, "initRecordChannelInfo", Q_RETURN_ARG(bool, ok),
                                  Q_ARG(QList<RecordInitParam>, {p}));
        return b(ok);
    }
    if (op == QLatin1String("initLive")) {
        LiveInitParam p;
        p.channelName = QStringLiteral("film");
        p.uniqueName = 7;
        p.liveName = QStringLiteral("film");
        p.liveEnable = false;
        p.liveBitrate = QStringLiteral("2048");
        p.liveFps = QStringLiteral("25");
        p.liveVr = QStringLiteral("1280x720");
        p.liveServerIp = QStringLiteral("127.0.0.1");
        p.liveServerPort = QStringLiteral("1935");
        p.liveFormat = QStringLiteral("rtmp");
        bool ok = false;
        QMetaObject::invokeMethod(&api, "initLiveChannelInfo", Q_RETURN_ARG(bool, ok),
                                  Q_ARG(QList<LiveInitParam>, {p}));
        return b(ok);
    }
    if (op == QLatin1String("channelNames")) {
        QJsonObject names = channelNames();
        return b(api.setChannelName(names));
    }
    if (op == QLatin1String("clock"))
        return api.getSysTime();
    if (op == QLatin1String("listing"))
        return QString::fromUtf8(api.doRequest(QStringLiteral("1"), QStringLiteral("20")));
    if (op == QLatin1String("listingDay"))
        return QString::fromUtf8(api.doRequest(QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("20200315")));
    qFatal("unknown operation");
    return QString();
}

QString TestVideoApi::codeText(int code)
{
    if (code == 1)
        return QStringLiteral("Request timeout, please check network connection or IP Settings");
    if (code == 2)
        return QStringLiteral("Server exception, please check device");
    return QString();
}

void TestVideoApi::requests_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");

    const QString rec = QStringLiteral("/action/SetRecordTopic");
    QTest::newRow("startRecord") << "startRecord" << QByteArray("POST") << rec << QString() << kForm
                                 << QByteArray("cmd=startRecord");
    QTest::newRow("stopRecord") << "stopRecord" << QByteArray("POST") << rec << QString() << kForm
                                << QByteArray("cmd=stopRecord");
    QTest::newRow("pauseRecord") << "pauseRecord" << QByteArray("POST") << rec << QString() << kForm
                                 << QByteArray("cmd=pauseRecord");
    QTest::newRow("continueRecord") << "continueRecord" << QByteArray("POST") << rec << QString() << kForm
                                    << QByteArray("cmd=continueRecord");
    QTest::newRow("record status out of range")
        << "recordStatus7" << QByteArray("POST") << rec << QString() << kForm << QByteArray();
    const QString live = QStringLiteral("/action/SetLiveTopic");
    QTest::newRow("startLive") << "startLive" << QByteArray("POST") << live << QString() << kForm
                               << QByteArray("cmd=startLive");
    QTest::newRow("stopLive") << "stopLive" << QByteArray("POST") << live << QString() << kForm
                              << QByteArray("cmd=stopLive");
    const QString chn = QStringLiteral("/action/SetChannelTopic");
    QTest::newRow("dupRtsp true") << "dupRtspTrue" << QByteArray("POST") << chn << QString() << kForm
                                  << QByteArray("chnId=0&cmd=dupRtsp[true]");
    QTest::newRow("dupRtsp false") << "dupRtspFalse" << QByteArray("POST") << chn << QString() << kForm
                                   << QByteArray("chnId=0&cmd=dupRtsp[false]");
    const QString film = QStringLiteral("/action/SetFilmViewTopic");
    QTest::newRow("mainChn 1") << "mainChn1" << QByteArray("POST") << film << QString() << kForm
                               << QByteArray("cmd=mainChn[1]");
    QTest::newRow("mainChn -5") << "mainChnMinus5" << QByteArray("POST") << film << QString() << kForm
                                << QByteArray("cmd=mainChn[-5]");

    const QByteArray row0 = R"({"ChannelName":"computer","FileEnable":"%1","FileName":"teacher","UniqueName":"1"})";
    const QByteArray row1 = R"({"ChannelName":"teacher","FileEnable":"%1","FileName":"student1","UniqueName":"2"})";
    const QByteArray row2 = R"({"ChannelName":"student","FileEnable":"%1","FileName":"student2","UniqueName":"3"})";
    auto rows = [&](const char *a, const char *b, const char *c) {
        return QByteArray(row0).replace("%1", a) + ',' + QByteArray(row1).replace("%1", b) + ',' +
               QByteArray(row2).replace("%1", c);
    };
    const QString rq = QStringLiteral("cmd=record");
    QTest::newRow("mask 1 count 3") << "mask1count3" << QByteArray("POST") << chn << rq << kJson
                                    << "{\"ChannelRecordSettings\":[" + rows("true", "false", "false") + "]}";
    QTest::newRow("mask 0 count 3") << "mask0count3" << QByteArray("POST") << chn << rq << kJson
                                    << "{\"ChannelRecordSettings\":[" + rows("false", "false", "false") + "]}";
    QTest::newRow("mask 7 count 3") << "mask7count3" << QByteArray("POST") << chn << rq << kJson
                                    << "{\"ChannelRecordSettings\":[" + rows("true", "true", "true") + "]}";
    QTest::newRow("mask 8 count 4")
        << "mask8count4" << QByteArray("POST") << chn << rq << kJson
        << "{\"ChannelRecordSettings\":[" + rows("false", "false", "false") +
               R"(,{"ChannelName":"","FileEnable":"true","FileName":"","UniqueName":"4"}]})";
    QTest::newRow("count 0") << "mask1count0" << QByteArray("POST") << chn << rq << kJson
                             << QByteArray(R"({"ChannelRecordSettings":[]})");
    QTest::newRow("record settings")
        << "initRecord" << QByteArray("POST") << chn << rq << kJson
        << QByteArray(R"({"ChannelRecordSettings":[{"ChannelName":"computer","FileBitrate":"4096",)"
                      R"("FileEnable":"true","FileFormat":"mp4","FileFps":"25","FileName":"teacher",)"
                      R"("FileVr":"1920x1080","UniqueName":"1"}]})");
    QTest::newRow("live settings")
        << "initLive" << QByteArray("POST") << chn << QStringLiteral("cmd=live") << kJson
        << QByteArray(R"({"ChannelLivingSettings":[{"ChannelName":"film","LiveBitrate":"2048",)"
                      R"("LiveEnable":"false","LiveFormat":"rtmp","LiveFps":"25","LiveName":"film",)"
                      R"("LiveServerIp":"127.0.0.1","LiveServerPort":"1935","LiveVr":"1280x720",)"
                      R"("UniqueName":"7"}]})");
    QTest::newRow("channel names") << "channelNames" << QByteArray("POST") << QStringLiteral("/action/SetCustomInfo")
                                   << QStringLiteral("name=ChannelName.config&info=body") << kJson
                                   << QStringLiteral(
                                          R"({"board":"板书","computer":"老师","film":"电影","student":"学生2",)"
                                          R"("teacher":"学生1","teacher_full":"教师全景"})")
                                          .toUtf8();
    QTest::newRow("clock") << "clock" << QByteArray("GET") << QStringLiteral("/SysDateTimeUpdata") << QString() << kForm
                           << QByteArray();
    const QString list = QStringLiteral("/action/SetFileListTopic");
    const QString lq = QStringLiteral("cmd=getFiles&userName=tavok&password=tavok&fingerId=123");
    QTest::newRow("listing") << "listing" << QByteArray("POST") << list << lq << kJson
                             << QByteArray(R"({"PageIndex":"1","PageSize":"20"})");
    QTest::newRow("listing by day") << "listingDay" << QByteArray("POST") << list << lq << kJson
                                    << QByteArray(R"({"Key":"20200315","PageIndex":"1","PageSize":"20"})");
}

void TestVideoApi::requests()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);

    VideoApi api;
    run(api, op);
    const QJsonArray log = m_device->control().requestLog();
    QCOMPARE(log.size(), 1);
    const QJsonObject e = log.at(0).toObject();
    const QJsonObject headers = e.value(QStringLiteral("headers")).toObject();
    QCOMPARE(e.value(QStringLiteral("method")).toString().toLatin1(), method);
    QCOMPARE(e.value(QStringLiteral("path")).toString(), path);
    QCOMPARE(e.value(QStringLiteral("query")).toString(), query);
    QCOMPARE(headers.value(QStringLiteral("Host")).toString(), m_device->address());
    QCOMPARE(headers.value(QStringLiteral("Content-Type")).toString().toLatin1(), type);
    if (method == "POST")
        QCOMPARE(headers.value(QStringLiteral("Content-Length")).toString(), QString::number(body.size()));
    else
        QVERIFY(!headers.contains(QStringLiteral("Content-Length")) ||
                headers.value(QStringLiteral("Content-Length")).toString() == "0");
    QCOMPARE(LocalServerProcess::body(e), body);
}

void TestVideoApi::replyRules_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("presetCode"); // 0 fresh object, 2 after a "FAILED" answer
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("code");

    const QString rec = QStringLiteral("/action/SetRecordTopic");
    QTest::newRow("OK") << "startRecord" << rec << 2 << 200 << QByteArray("<recordTopic[OK]>") << "true" << 0;
    QTest::newRow("OK inside a word") << "startRecord" << rec << 2 << 200 << QByteArray("BOOKED") << "true" << 0;
    QTest::newRow("OK and FAILED") << "stopRecord" << rec << 2 << 200 << QByteArray("FAILED, then OK") << "true" << 0;
    QTest::newRow("FAILED") << "startRecord" << rec << 0 << 200 << QByteArray("<recordTopic[FAILED]>") << "false" << 2;
    QTest::newRow("neither keeps 0") << "startRecord" << rec << 0 << 200 << QByteArray("<html>busy</html>") << "false"
                                     << 0;
    QTest::newRow("neither keeps 2") << "startRecord" << rec << 2 << 200 << QByteArray("<html>busy</html>") << "false"
                                     << 2;
    QTest::newRow("lower-case ok") << "startLive" << QStringLiteral("/action/SetLiveTopic") << 0 << 200
                                   << QByteArray("ok") << "false" << 0;
    QTest::newRow("empty body keeps 2") << "setChannelTop" << QStringLiteral("/action/SetFilmViewTopic") << 2 << 200
                                        << QByteArray() << "false" << 2;
    QTest::newRow("500 with OK keeps 2") << "startRecord" << rec << 2 << 500 << QByteArray("OK") << "false" << 2;
    QTest::newRow("404 keeps 0") << "startRecord" << rec << 0 << 404 << QByteArray("OK") << "false" << 0;
    QTest::newRow("reply over the cap") << "startRecord" << rec << 0 << 200
                                        << QByteArray("OK") + QByteArray(2 << 20, ' ') << "false" << 2;

    const QString chn = QStringLiteral("/action/SetChannelTopic");
    QTest::newRow("dupRtsp echo false to true")
        << "dupRtspTrue" << chn << 2 << 200 << QByteArray("dupRtsp[false]") << "true" << 0;
    QTest::newRow("dupRtsp echo true") << "dupRtspTrue" << chn << 2 << 200 << QByteArray("<x[dupRtsp[true]]>") << "true"
                                       << 0;
    QTest::newRow("dupRtsp without echo") << "dupRtspTrue" << chn << 0 << 200 << QByteArray("OK") << "false" << 2;
    QTest::newRow("dupRtsp empty") << "dupRtspFalse" << chn << 0 << 200 << QByteArray() << "false" << 2;
    QTest::newRow("dupRtsp 500 keeps 0") << "dupRtspFalse" << chn << 0 << 500 << QByteArray("dupRtsp[true]") << "false"
                                         << 0;

    const QString clock = QStringLiteral("/SysDateTimeUpdata");
    QTest::newRow("clock marked") << "clock" << clock << 2 << 200
                                  << QByteArray("a<sysTimeTopic[sysTime[20200315101010]]>b]]>") << "a20200315101010b"
                                  << 0;
    QTest::newRow("clock unmarked") << "clock" << clock << 0 << 200 << QByteArray("20200315101010") << "" << 2;
    QTest::newRow("clock empty") << "clock" << clock << 0 << 200 << QByteArray() << "" << 2;
    QTest::newRow("clock 500 keeps 2") << "clock" << clock << 2 << 500 << QByteArray("sysTimeTopic") << "" << 2;

    const QString list = QStringLiteral("/action/SetFileListTopic");
    QTest::newRow("listing empty") << "listing" << list << 0 << 200 << QByteArray() << "" << 2;
    QTest::newRow("listing not JSON") << "listing" << list << 2 << 200 << QByteArray("FAILED") << "FAILED" << 0;
    QTest::newRow("listing 500 keeps 2") << "listingDay" << list << 2 << 500 << QByteArray("{}") << "" << 2;
}

void TestVideoApi::replyRules()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(int, presetCode);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, result);
    QFETCH(int, code);

    VideoApi api;
    if (presetCode == 2) {
        QVERIFY(m_device->control().setFault(statusFault(QStringLiteral("/action/SetLiveTopic"), 200, "FAILED")));
        QVERIFY(!api.stopLive());
        QCOMPARE(int(api.errorCode()), 2);
    }
    QVERIFY(m_device->control().setFault(statusFault(path, status, reply)));
    QCOMPARE(run(api, op == QLatin1String("setChannelTop") ? QStringLiteral("mainChn1") : op), result);
    QCOMPARE(int(api.errorCode()), code);
    QCOMPARE(api.error(), codeText(code));
}

void TestVideoApi::deviceState()
{
    VideoApi api;
    QVERIFY(api.startRecord());
    QCOMPARE(m_device->state().value(QStringLiteral("record")).toString(), QStringLiteral("running"));
    // A refused start (forced: the device itself accepts a start while recording).
    QVERIFY(m_device->control().setFault(
        statusFault(QStringLiteral("/action/SetRecordTopic"), 200, "<recordTopic[FAILED]>")));
    QVERIFY(!api.startRecord());
    QCOMPARE(int(api.errorCode()), 2);
    QVERIFY(api.pauseRecord());
    QCOMPARE(int(api.errorCode()), 0);
    QCOMPARE(m_device->state().value(QStringLiteral("record")).toString(), QStringLiteral("paused"));
    QVERIFY(api.continueRecord());
    QVERIFY(api.stopRecord());
    QCOMPARE(m_device->state().value(QStringLiteral("record")).toString(), QStringLiteral("idle"));
    // A stop while idle is answered "FAILED": the sign that the device was not recording.
    QVERIFY(!api.stopRecord());
    QCOMPARE(int(api.errorCode()), 2);

    QVERIFY(api.startLive());
    QVERIFY(!api.startLive());
    QCOMPARE(int(api.errorCode()), 2);
    QVERIFY(api.setStartRtspLive(true));
    QVERIFY(api.setChannelTop(3));
    QVERIFY(api.setRecorderEnable(7, 3));
    QJsonObject names = channelNames();
    QVERIFY(api.setChannelName(names));
    QJsonObject s = m_device->state();
    QCOMPARE(s.value(QStringLiteral("live")).toBool(), true);
    QCOMPARE(s.value(QStringLiteral("dupRtsp")).toBool(), true);
    QCOMPARE(s.value(QStringLiteral("mainChn")).toInt(), 3);
    QCOMPARE(s.value(QStringLiteral("mask")).toInt(), 7);
    QCOMPARE(s.value(QStringLiteral("names")).toObject(), names);
    QVERIFY(api.setRecorderEnable(1, 3));
    QVERIFY(api.stopLive());
    s = m_device->state();
    QCOMPARE(s.value(QStringLiteral("mask")).toInt(), 1);
    QCOMPARE(s.value(QStringLiteral("live")).toBool(), false);

    m_device->state(QJsonObject{{QStringLiteral("clock"), QStringLiteral("20200315101010")}});
    QCOMPARE(api.getSysTime(), QStringLiteral("20200315101010"));
    QCOMPARE(int(api.errorCode()), 0);
}

void TestVideoApi::deviceAnswers_data()
{
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("live");

    auto ops = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    // The device refuses only a stop with nothing recording and a start of live while live runs.
    QTest::newRow("stop with nothing running") << ops("stopRecord") << ops("FAILED") << "idle" << false;
    QTest::newRow("start, stop, stop") << ops("startRecord stopRecord stopRecord") << ops("OK OK FAILED") << "idle"
                                       << false;
    QTest::newRow("start while recording") << ops("startRecord startRecord") << ops("OK OK") << "running" << false;
    QTest::newRow("pause while idle") << ops("pauseRecord") << ops("OK") << "idle" << false;
    QTest::newRow("continue while idle") << ops("continueRecord") << ops("OK") << "idle" << false;
    QTest::newRow("continue while running") << ops("startRecord continueRecord") << ops("OK OK") << "running" << false;
    QTest::newRow("pause twice") << ops("startRecord pauseRecord pauseRecord") << ops("OK OK OK") << "paused" << false;
    QTest::newRow("pause, continue, stop")
        << ops("startRecord pauseRecord continueRecord stopRecord") << ops("OK OK OK OK") << "idle" << false;
    QTest::newRow("stop while paused") << ops("startRecord pauseRecord stopRecord stopRecord") << ops("OK OK OK FAILED")
                                       << "idle" << false;
    QTest::newRow("live twice") << ops("startLive startLive") << ops("OK FAILED") << "idle" << true;
    QTest::newRow("live stop while off") << ops("stopLive stopLive") << ops("OK OK") << "idle" << false;
    QTest::newRow("live again after a stop")
        << ops("startLive stopLive startLive") << ops("OK OK OK") << "idle" << true;
    // The demonstration page entered twice, then a record restart and leaving.
    QTest::newRow("demonstration page") << ops("startLive dupRtspTrue mainChn1 mask1count3 startLive stopRecord "
                                               "startRecord stopRecord startRecord stopRecord stopLive")
                                        << ops("OK OK OK OK FAILED FAILED OK OK OK OK OK") << "idle" << false;
    // The group-practice page restarting a recording that still runs.
    QTest::newRow("record restart while recording") << ops("startLive mask7count3 startRecord stopRecord startRecord")
                                                    << ops("OK OK OK OK OK") << "running" << true;
}

void TestVideoApi::deviceAnswers()
{
    QFETCH(QStringList, ops);
    QFETCH(QStringList, answers);
    QFETCH(QString, record);
    QFETCH(bool, live);

    QStringList got;
    for (const QString &op : ops) {
        VideoApi api;
        const bool ok = run(api, op) == QLatin1String("true");
        got << (ok && api.errorCode() == 0    ? QStringLiteral("OK")
                : !ok && api.errorCode() == 2 ? QStringLiteral("FAILED")
                                              : QStringLiteral("code %1").arg(int(api.errorCode())));
    }
    QCOMPARE(got, answers);
    const QJsonObject s = m_device->state();
    QCOMPARE(s.value(QStringLiteral("record")).toString(), record);
    QCOMPARE(s.value(QStringLiteral("live")).toBool(), live);
}

void TestVideoApi::stall_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("answer after 6 s") << "delay" << 6000;
    QTest::newRow("never answers") << "hang" << 0;
}

void TestVideoApi::stall()
{
    QFETCH(QString, mode);
    QFETCH(int, delayMs);
    QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), mode},
                                                     {QStringLiteral("path"), QStringLiteral("/action/SetRecordTopic")},
                                                     {QStringLiteral("delayMs"), delayMs},
                                                     {QStringLiteral("count"), 1}}));
    VideoApi api;
    QElapsedTimer t;
    t.start();
    QVERIFY(!api.startRecord());
    const qint64 ms = t.elapsed();
    QVERIFY2(ms >= 4900 && ms <= 5500, qPrintable(QString::number(ms)));
    QCOMPARE(int(api.errorCode()), 1);
    QCOMPARE(api.error(), codeText(1));

    // The next request on the object starts with code 1 and keeps it on a network error.
    QVERIFY(m_device->control().setFault(statusFault(QStringLiteral("/action/SetLiveTopic"), 500, "OK")));
    QVERIFY(!api.startLive());
    QCOMPARE(int(api.errorCode()), 1);
    QVERIFY(api.startLive());
    QCOMPARE(int(api.errorCode()), 0);
}

void TestVideoApi::address_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("reaches");
    QTest::addColumn<QString>("film");
    const QString a = m_device->address();
    QTest::newRow("device address") << a << true << QStringLiteral("rtsp://%1:554/film").arg(a);
    QTest::newRow("absent") << QString() << false << QStringLiteral("rtsp://:554/film");
    QTest::newRow("with a port") << a + QStringLiteral(":80") << false << QStringLiteral("rtsp://:554/film");
    QTest::newRow("with a path") << a + QStringLiteral("/x?y=#") << false << QStringLiteral("rtsp://:554/film");
    QTest::newRow("host name") << "localhost" << false << QStringLiteral("rtsp://:554/film");
    QTest::newRow("three parts") << "127.0.43" << false << QStringLiteral("rtsp://:554/film");
}

void TestVideoApi::address()
{
    QFETCH(QString, ip);
    QFETCH(bool, reaches);
    QFETCH(QString, film);
    VideoApi api;
    QVERIFY(m_device->control().setFault(statusFault(QStringLiteral("/action/SetLiveTopic"), 200, "FAILED")));
    QVERIFY(!api.startLive());
    QCOMPARE(int(api.errorCode()), 2);
    {
        // Written as a hand-edited config.ini would hold it.
        Settings s;
        s.setOptionValue(QStringLiteral("TrainingIP"), ip);
        if (ip.isEmpty())
            s.remove(QStringLiteral("Options/TrainingIP"));
    }
    QElapsedTimer t;
    t.start();
    QCOMPARE(api.startRecord(), reaches);
    QVERIFY(t.elapsed() < 1000);
    QCOMPARE(int(api.errorCode()), reaches ? 0 : 2);
    QCOMPARE(m_device->control().requestLog().size(), reaches ? 2 : 1);
    QCOMPARE(api.getPlayLiveRtsp(), film);
}

void TestVideoApi::oneRequestPerObject()
{
    QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                                                     {QStringLiteral("path"), QStringLiteral("/action/SetRecordTopic")},
                                                     {QStringLiteral("delayMs"), 300}}));
    VideoApi api;
    VideoApi other;
    int nestedSame = -1;
    int nestedOther = -1;
    // A handler that runs while the first request waits.
    QTimer::singleShot(50, [&] {
        nestedSame = api.startLive();
        nestedOther = other.startLive();
    });
    QVERIFY(api.startRecord());
    QCOMPARE(nestedSame, 0);
    QCOMPARE(nestedOther, 1);
    QCOMPARE(int(api.errorCode()), 0);
    const QJsonArray log = m_device->control().requestLog();
    // Both reached the device (in either order: each is logged once its body is in).
    QCOMPARE(log.size(), 2);
    QByteArrayList bodies{LocalServerProcess::body(log.at(0).toObject()),
                          LocalServerProcess::body(log.at(1).toObject())};
    std::sort(bodies.begin(), bodies.end());
    QCOMPARE(bodies, (QByteArrayList{"cmd=startLive", "cmd=startRecord"}));
}

void TestVideoApi::deletedWhileWaiting()
{
    QVERIFY(
        m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("hang")},
                                                 {QStringLiteral("path"), QStringLiteral("/action/SetRecordTopic")}}));
    auto *api = new VideoApi;
    QTimer::singleShot(100, [api] { delete api; });
    QElapsedTimer t;
    t.start();
    QVERIFY(!api->startRecord());
    QVERIFY(t.elapsed() < 2000);
}

void TestVideoApi::bodiesLogged()
{
    {
        Settings s;
        s.setOptionValue(QStringLiteral("TrainingPassword"), QStringLiteral("s3cret-pw"));
    }
    VideoApi api;
    QVERIFY(api.setRecorderEnable(1, 3));
    QJsonObject names = channelNames();
    QVERIFY(api.setChannelName(names));
    RecordFilesInfo list;
    api.getRecordFilesByDate(QStringLiteral("20200315"), list);
    const QString text = QString::fromLocal8Bit(appLog(AppFolder::appDir().path()));
    QVERIFY(!text.isEmpty());
    QVERIFY(text.contains(
        QStringLiteral("> {\"ChannelRecordSettings\":[{\"ChannelName\":\"computer\",\"FileEnable\":\"true\"")));
    QVERIFY(text.contains(QStringLiteral("> {\"board\":")));
    QVERIFY(!text.contains(QStringLiteral("s3cret-pw")));
    QVERIFY(!text.contains(QStringLiteral("SetFileListTopic")));
    QVERIFY(!text.contains(QStringLiteral("PageIndex")));
    Settings().remove(QStringLiteral("Options/TrainingPassword"));
}

QTEST_GUILESS_MAIN(TestVideoApi)
#include "test_videoapi.moc"
