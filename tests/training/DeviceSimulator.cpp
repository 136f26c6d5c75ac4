#include "DeviceSimulator.h"

#include "NetworkAccess.h"
#include "Settings.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTimer>

bool DeviceSimulator::start(const QString &fileRoot, bool withRtsp)
{
    QStringList args;
    if (!fileRoot.isEmpty())
        args << QStringLiteral("--root") << fileRoot;
    if (!withRtsp)
        args << QStringLiteral("--rtsp-port") << QStringLiteral("0");
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (attempt > 0)
            m_address = QStringLiteral("127.%1.%2.%3")
                            .arg(QRandomGenerator::global()->bounded(1, 255))
                            .arg(QRandomGenerator::global()->bounded(0, 256))
                            .arg(QRandomGenerator::global()->bounded(1, 255));
        // The first start of GStreamer may build its plug-in registry.
        if (m_process.start(QStringLiteral("device-simulator"), args, m_address, withRtsp ? 30000 : 10000))
            return true;
    }
    return false;
}

bool DeviceSimulator::startAsTheDevice(const QString &fileRoot, bool withRtsp)
{
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    return start(fileRoot, withRtsp) && Settings().storeTrainingIP(m_address);
}

QStringList DeviceSimulator::requests() const
{
    QStringList out;
    for (const QJsonValue &v : m_process.requestLog()) {
        const QJsonObject e = v.toObject();
        QString line = e.value(QStringLiteral("path")).toString();
        const QString query = e.value(QStringLiteral("query")).toString();
        if (!query.isEmpty())
            line += QLatin1Char('?') + query;
        out << line + QLatin1Char(' ') + QString::fromUtf8(LocalServerProcess::body(e));
    }
    return out;
}

void DeviceSimulator::whenReceived(const QString &request, QObject *context, std::function<void()> act, int from) const
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [this, poll, request, act, from] {
        if (!requests().mid(from).contains(request))
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start(20);
}

QJsonArray DeviceSimulator::fileLog() const
{
    return QJsonDocument::fromJson(httpRequest("GET", fileBase() + QStringLiteral("/__control/log")).body).array();
}

bool DeviceSimulator::setFileFault(const QJsonObject &fault) const
{
    return httpRequest("POST", fileBase() + QStringLiteral("/__control/fault"),
                       QJsonDocument(fault).toJson(QJsonDocument::Compact), "application/json")
               .status == 200;
}

bool DeviceSimulator::reset() const
{
    const QJsonObject idle{{QStringLiteral("live"), false},
                           {QStringLiteral("dupRtsp"), false},
                           {QStringLiteral("record"), QStringLiteral("idle")},
                           {QStringLiteral("mainChn"), 0},
                           {QStringLiteral("mask"), 0},
                           {QStringLiteral("names"), QJsonObject()},
                           {QStringLiteral("clock"), QString()},
                           {QStringLiteral("endlessPaging"), false},
                           {QStringLiteral("chunkedFiles"), false},
                           {QStringLiteral("user"), QStringLiteral("tavok")},
                           {QStringLiteral("password"), QStringLiteral("tavok")}};
    return m_process.reset() && httpRequest("POST", fileBase() + QStringLiteral("/__control/reset")).status == 200 &&
           !state(idle).isEmpty() && setCatalog(QJsonObject());
}

QJsonObject DeviceSimulator::state(const QJsonObject &set) const
{
    const HttpResult r = httpRequest("POST", m_process.baseUrl() + QStringLiteral("/__control/state"),
                                     QJsonDocument(set).toJson(QJsonDocument::Compact), "application/json");
    return QJsonDocument::fromJson(r.body).object();
}

bool DeviceSimulator::setCatalog(const QJsonObject &catalog) const
{
    return m_process.control(QStringLiteral("catalog"), catalog);
}

bool DeviceSimulator::delayCommand(const QString &cmd, int delayMs, int count, const QJsonObject &shape) const
{
    QJsonObject rule = shape;
    rule.insert(QStringLiteral("cmd"), cmd);
    rule.insert(QStringLiteral("delayMs"), delayMs);
    rule.insert(QStringLiteral("count"), count);
    return httpRequest("POST", m_process.baseUrl() + QStringLiteral("/__control/delay"),
                       QJsonDocument(rule).toJson(QJsonDocument::Compact), "application/json")
               .status == 200;
}
