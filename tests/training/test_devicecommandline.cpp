#include "DeviceCommandLine.h"
#include "DeviceSimulator.h"
#include "TestSupport.h"
#include "VideoApi.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

#include <memory>

// The ordered line of device commands against the device stand-in, whose delay rules keep
// a command waiting while others are added.
class TestDeviceCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void commandsGoOutInOrder();
    void endingDropsWaitingAndSendsClosing();
    void endedLineWithoutClosingHoldsNoOne();
    void lateOrSilentDevice_data();
    void lateOrSilentDevice();

private:
    // The next request to the path answers after ms.
    bool delayNext(const QString &path, int ms) const;

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
};

namespace {

using namespace DeviceRequest;

DeviceCommandLine::Command channel(int n)
{
    return [n](VideoApi &api) { return api.setChannelTop(n); };
}

// The commands of the time-out cases by name: what is sent, its kind, its path and request.
struct Step
{
    DeviceCommandLine::Command command;
    QString kind;
    QString path;
    QString request;
};

Step step(const QString &name)
{
    if (name == QLatin1String("mainChn 2") || name == QLatin1String("mainChn 3")) {
        const int n = name.right(1).toInt();
        return {channel(n), QStringLiteral("mainChn"), QStringLiteral("/action/SetFilmViewTopic"), mainChn(n)};
    }
    if (name == QLatin1String("startRecord"))
        return {[](VideoApi &api) { return api.startRecord(); }, QString(), QStringLiteral("/action/SetRecordTopic"),
                kStartRecord};
    return {[](VideoApi &api) { return api.stopRecord(); }, QString(), QStringLiteral("/action/SetRecordTopic"),
            kStopRecord};
}

} // namespace

void TestDeviceCommandLine::initTestCase()
{
    m_dir.reset(new TestAppDir);
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->startAsTheDevice(), qPrintable(m_device->output()));
}

void TestDeviceCommandLine::init()
{
    QVERIFY(m_device->reset());
}

bool TestDeviceCommandLine::delayNext(const QString &path, int ms) const
{
    return m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                                                    {QStringLiteral("path"), path},
                                                    {QStringLiteral("delayMs"), ms},
                                                    {QStringLiteral("count"), 1}});
}

// A free line sends at once; what is added while a command waits goes after it, in order,
// a newer command of a kind in place of one not yet sent; each result comes in that order.
void TestDeviceCommandLine::commandsGoOutInOrder()
{
    QVERIFY(delayNext(QStringLiteral("/action/SetRecordTopic"), 1000));
    DeviceCommandLine line;
    QStringList results;
    auto note = [&results](const QString &what) {
        return [&results, what](bool ok, VideoApi &) { results << what + (ok ? " ok" : " failed"); };
    };
    m_device->whenReceived(kStartRecord, this, [&] {
        QVERIFY(!line.isIdle());
        line.add([](VideoApi &api) { return api.pauseRecord(); }, note(QStringLiteral("pause")));
        line.add(channel(2), note(QStringLiteral("channel 2")), QStringLiteral("mainChn"));
        line.add(channel(3), note(QStringLiteral("channel 3")), QStringLiteral("mainChn"));
        line.add([](VideoApi &api) { return api.continueRecord(); }, note(QStringLiteral("continue")));
        QVERIFY(results.isEmpty());
    });
    QElapsedTimer t;
    t.start();
    line.add([](VideoApi &api) { return api.startRecord(); }, note(QStringLiteral("start")));
    QVERIFY(t.elapsed() >= 900);
    QVERIFY(waitUntil([&] { return line.isIdle(); }, 8000));
    QCOMPARE(m_device->requests(), (QStringList{kStartRecord, kPauseRecord, mainChn(3), kContinueRecord}));
    QCOMPARE(results, (QStringList{"start ok", "pause ok", "channel 3 ok", "continue ok"}));
    QCOMPARE(m_device->state().value(QStringLiteral("mainChn")).toInt(), 3);
}

// Ending a line while its command waits: the results still due are skipped, the commands
// not sent are dropped, the closing ones go out, and a line opened meanwhile sends after
// them. The ended line goes once they are through.
void TestDeviceCommandLine::endingDropsWaitingAndSendsClosing()
{
    QVERIFY(delayNext(QStringLiteral("/action/SetFilmViewTopic"), 1000));
    QPointer<DeviceCommandLine> first = new DeviceCommandLine;
    DeviceCommandLine second;
    QStringList results;
    m_device->whenReceived(mainChn(1), this, [&] {
        first->add(channel(2), [&results](bool, VideoApi &) { results << QStringLiteral("dropped"); });
        first->end({[](VideoApi &api) { return api.stopLive(); }});
        QVERIFY(first->hasEnded());
        second.add([](VideoApi &api) { return api.startLive(); },
                   [&results](bool ok, VideoApi &) { results << QStringLiteral("second ") + (ok ? "ok" : "failed"); });
        QVERIFY(results.isEmpty());
    });
    first->add(channel(1), [&results](bool, VideoApi &) { results << QStringLiteral("skipped"); });
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 8000));
    QTRY_VERIFY(first.isNull());
    QCOMPARE(m_device->requests(), (QStringList{mainChn(1), kStopLive, kStartLive}));
    QCOMPARE(results, QStringList{QStringLiteral("second ok")});
    QCOMPARE(m_device->state().value(QStringLiteral("live")).toBool(), true);
}

// A line ended with nothing left to send holds no later line: its waiting command's
// result is dropped while the next line's request goes out and is answered.
void TestDeviceCommandLine::endedLineWithoutClosingHoldsNoOne()
{
    QVERIFY(delayNext(QStringLiteral("/action/SetFilmViewTopic"), 1500));
    QPointer<DeviceCommandLine> first = new DeviceCommandLine;
    DeviceCommandLine second;
    QStringList results;
    m_device->whenReceived(mainChn(1), this, [&] {
        first->end();
        second.add([](VideoApi &api) { return api.startLive(); },
                   [&results](bool ok, VideoApi &) { results << QStringLiteral("second ") + (ok ? "ok" : "failed"); });
        // Answered while the first line's command still waits.
        QCOMPARE(results, QStringList{QStringLiteral("second ok")});
    });
    first->add(channel(1), [&results](bool, VideoApi &) { results << QStringLiteral("first"); });
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 8000));
    QTRY_VERIFY(first.isNull());
    QCOMPARE(m_device->requests(), (QStringList{mainChn(1), kStartLive}));
    QCOMPARE(results, QStringList{QStringLiteral("second ok")});
}

// The device is slow or silent over a command: its failure is reported at the client's
// time-out, its late answer (when one comes) reaches the command's late handler, and the
// command added meanwhile goes out once that answer came, or at the latest when it was given up.
// A late answer is taken as one in time would be: whole, with what came before the time-out,
// and refused when too long or encoded.
void TestDeviceCommandLine::lateOrSilentDevice_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("delayMs"); // before the device carries out first
    QTest::addColumn<QJsonObject>("shape"); // of first's answer (DeviceSimulator::delayCommand)
    QTest::addColumn<int>("slowMs"); // first's answer comes in 4 KiB pieces, one after each such pause
    QTest::addColumn<QString>("then"); // added while the first waits
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("held");
    const int late = VideoApi::kTimeoutMs + 1500;
    const int never = DeviceSimulator::kNeverAnswers;
    QTest::newRow("a late choice, then a newer one")
        << "mainChn 2" << late << QJsonObject() << 0 << "mainChn 3"
        << QStringList{"mainChn 2 failed", "mainChn 2 late ok", "mainChn 3 ok"} << "mainChn"
        << "3";
    QTest::newRow("a late start, then a stop")
        << "startRecord" << late << QJsonObject() << 0 << "stopRecord"
        << QStringList{"startRecord failed", "startRecord late ok", "stopRecord ok"} << "record"
        << "idle";
    QTest::newRow("a silent start, then a choice")
        << "startRecord" << never << QJsonObject() << 0 << "mainChn 3"
        << QStringList{"startRecord failed", "startRecord unanswered", "mainChn 3 ok"} << "mainChn"
        << "3";
    QTest::newRow("a silent choice, then another")
        << "mainChn 2" << never << QJsonObject() << 0 << "mainChn 3"
        << QStringList{"mainChn 2 failed", "mainChn 2 unanswered", "mainChn 3 ok"} << "mainChn"
        << "3";
    const QStringList refused{"startRecord failed", "startRecord late failed", "stopRecord ok"};
    QTest::newRow("a late start answered too long, then a stop")
        << "startRecord" << late << QJsonObject{{QStringLiteral("pad"), 2 * VideoApi::kMaxReplyBytes}} << 0 << "stopRecord"
        << refused << "record" << "idle";
    QTest::newRow("a late start answered encoded, then a stop")
        << "startRecord" << late << QJsonObject{{QStringLiteral("gzip"), true}} << 0 << "stopRecord" << refused << "record"
        << "idle";
    // "OK" comes in time, the rest of the answer after the time-out.
    QTest::newRow("a start answered partly late, then a stop")
        << "startRecord" << 0 << QJsonObject{{QStringLiteral("pad"), 6000}} << VideoApi::kTimeoutMs * 7 / 10 << "stopRecord"
        << QStringList{"startRecord failed", "startRecord late ok", "stopRecord ok"} << "record" << "idle";
}

void TestDeviceCommandLine::lateOrSilentDevice()
{
    QFETCH(QString, first);
    QFETCH(int, delayMs);
    QFETCH(QJsonObject, shape);
    QFETCH(int, slowMs);
    QFETCH(QString, then);
    QFETCH(QStringList, results);
    QFETCH(QString, field);
    QFETCH(QString, held);
    QVERIFY(m_device->delayCommand(first.section(QLatin1Char(' '), 0, 0), delayMs, 1, shape));
    if (slowMs > 0)
        QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("slow")},
                                                         {QStringLiteral("path"), step(first).path},
                                                         {QStringLiteral("delayMs"), slowMs},
                                                         {QStringLiteral("count"), 1}}));
    DeviceCommandLine line;
    QStringList reported;
    QElapsedTimer clock;
    qint64 toldAt = -1;
    auto add = [&](const QString &name) {
        const Step s = step(name);
        line.add(
            s.command,
            [&, name](bool ok, VideoApi &) {
                reported << name + (ok ? " ok" : " failed");
                if (name == first)
                    toldAt = clock.elapsed();
            },
            s.kind,
            [&reported, name](bool answered, bool ok, VideoApi &) {
                reported << name + (!answered ? " unanswered" : ok ? " late ok" : " late failed");
            });
    };
    qint64 thenSentAt = -1;
    m_device->whenReceived(step(first).request, this, [&] { add(then); });
    m_device->whenReceived(step(then).request, this, [&] { thenSentAt = clock.elapsed(); }, 1);
    clock.start();
    add(first);
    QVERIFY(waitUntil([&] { return line.isIdle(); }, 4 * VideoApi::kTimeoutMs));
    QCOMPARE(reported, results);
    QCOMPARE(m_device->requests(), (QStringList{step(first).request, step(then).request}));
    QCOMPARE(m_device->state().value(field).toVariant().toString(), held);
    // Told at the client's time-out, and the next command held no longer than one more.
    QVERIFY2(toldAt >= VideoApi::kTimeoutMs && toldAt < VideoApi::kTimeoutMs + 2000, qPrintable(QString::number(toldAt)));
    QVERIFY(waitUntil([&] { return thenSentAt >= 0; }, 2000));
    QVERIFY2(thenSentAt - toldAt < VideoApi::kTimeoutMs + 2000, qPrintable(QString::number(thenSentAt - toldAt)));
}

QTEST_MAIN(TestDeviceCommandLine)
#include "test_devicecommandline.moc"
