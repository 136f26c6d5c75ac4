#pragma once

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The device stand-in (tools/device) for one test, on a loopback address of its own with
// the device's ports: control on 80, files on 9090, RTSP on 554 and 1554 + 1000 n.
// The stand-in never shares a port, so when the preferred address is taken (another
// test run at the same time) start() moves on to a free one; address() tells which.
class DeviceSimulator
{
public:
    explicit DeviceSimulator(const QString &preferred)
        : m_address(preferred)
    {}

    // fileRoot: folder served on :9090 and listed; withRtsp: also serve the streams.
    bool start(const QString &fileRoot = QString(), bool withRtsp = false);
    // As start(), and the program's device from then on: TrainingIP names the stand-in's
    // address, and requests have the program's network access manager.
    bool startAsTheDevice(const QString &fileRoot = QString(), bool withRtsp = false);
    QString address() const { return m_address; }
    QString output() const { return m_process.output(); }

    // The control server (port 80): log, fault rules, reset.
    const LocalServerProcess &control() const { return m_process; }
    // The file server (port 9090): its own log and fault rules.
    QJsonArray fileLog() const;
    bool setFileFault(const QJsonObject &fault) const;

    // The control server's requests as "path[?query] body" lines, in the order they came.
    QStringList requests() const;
    // Runs act once, from context's event loop, as soon as the control server has received
    // that request (as its request number from or later).
    void whenReceived(const QString &request, QObject *context, std::function<void()> act, int from = 0) const;

    // The device's delay rule: it carries out the next count commands named cmd ("startRecord",
    // "mainChn"...) only delayMs after they came, and answers then; kNeverAnswers: it never
    // carries them out nor answers (until reset).
    static constexpr int kNeverAnswers = -1;
    // shape: how the answer comes ({"pad": spaces after it, "gzip": encoded}; tools/device).
    bool delayCommand(const QString &cmd, int delayMs, int count = 1, const QJsonObject &shape = QJsonObject()) const;

    // Clears both logs and fault rules and puts the device back to idle.
    bool reset() const;
    // Sets the given state fields and answers the whole state.
    QJsonObject state(const QJsonObject &set = QJsonObject()) const;
    bool setCatalog(const QJsonObject &catalog) const;

private:
    QString fileBase() const { return QStringLiteral("http://%1:9090").arg(m_address); }

    QString m_address;
    LocalServerProcess m_process;
};

// Control requests as DeviceSimulator::requests() shows them.
namespace DeviceRequest {
inline const QString kStartLive = QStringLiteral("/action/SetLiveTopic cmd=startLive");
inline const QString kStopLive = QStringLiteral("/action/SetLiveTopic cmd=stopLive");
inline const QString kDupRtsp = QStringLiteral("/action/SetChannelTopic chnId=0&cmd=dupRtsp[true]");
inline const QString kStartRecord = QStringLiteral("/action/SetRecordTopic cmd=startRecord");
inline const QString kStopRecord = QStringLiteral("/action/SetRecordTopic cmd=stopRecord");
inline const QString kPauseRecord = QStringLiteral("/action/SetRecordTopic cmd=pauseRecord");
inline const QString kContinueRecord = QStringLiteral("/action/SetRecordTopic cmd=continueRecord");
inline QString mainChn(int n)
{
    return QStringLiteral("/action/SetFilmViewTopic cmd=mainChn[%1]").arg(n);
}
} // namespace DeviceRequest
