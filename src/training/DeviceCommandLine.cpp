#include "DeviceCommandLine.h"

#include "VideoApi.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

DeviceCommandLine::DeviceCommandLine(QObject *parent)
    : QObject(parent)
    , m_api(new VideoApi(this))
{
    m_api->setWatchLateAnswers(true);
    connect(m_api, &VideoApi::lateAnswerEnded, this, &DeviceCommandLine::onLateAnswerEnded, Qt::QueuedConnection);
    lines().append(this);
}

DeviceCommandLine::~DeviceCommandLine()
{
    lines().removeAll(this);
    wakeWaitingLines();
}

QList<DeviceCommandLine *> &DeviceCommandLine::lines()
{
    // In the order they were made; GUI thread only.
    static QList<DeviceCommandLine *> all;
    return all;
}

bool DeviceCommandLine::isIdle() const
{
    return !m_running && m_items.isEmpty() && !m_api->hasLateAnswer();
}

bool DeviceCommandLine::hasKind(const QString &kind) const
{
    for (const Item &item : m_items)
        if (item.kind == kind)
            return true;
    return false;
}

bool DeviceCommandLine::allIdle()
{
    for (const DeviceCommandLine *line : lines())
        if (!line->isIdle())
            return false;
    return true;
}

DeviceCommandLine::Command DeviceCommandLine::pause(int ms)
{
    return [ms](VideoApi &) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return true;
    };
}

void DeviceCommandLine::add(Command command, Done done, const QString &kind)
{
    if (m_ended)
        return;
    if (!kind.isEmpty()) {
        for (Item &item : m_items) {
            if (item.kind == kind) {
                item.command = std::move(command);
                item.done = std::move(done);
                return;
            }
        }
    }
    m_items.append(Item{std::move(command), std::move(done), kind, false});
    run();
}

void DeviceCommandLine::addNext(Command command, Done done)
{
    if (m_ended)
        return;
    const int at = qMin(m_nextAt, m_items.size());
    m_items.insert(at, Item{std::move(command), std::move(done), QString(), false});
    m_nextAt = at + 1;
    run();
}

void DeviceCommandLine::end(const QList<Command> &closing)
{
    if (m_ended)
        return;
    m_ended = true;
    m_items.clear();
    for (const Command &command : closing)
        m_items.append(Item{command, Done(), QString(), true});
    m_closingLeft = closing.size();
    if (m_running)
        return;
    if (m_items.isEmpty())
        finish();
    else
        run();
}

bool DeviceCommandLine::mayRun() const
{
    for (const DeviceCommandLine *line : lines()) {
        if (line == this)
            return true;
        if (line->holdsLaterLines())
            return false;
    }
    return true;
}

void DeviceCommandLine::run()
{
    if (m_running || m_items.isEmpty() || !mayRun())
        return;
    QPointer<DeviceCommandLine> self(this);
    m_running = true;
    // A command that timed out and that the device may still carry out holds the next one
    // while the page lives; the closing commands of a page that was left go at once.
    while (!m_items.isEmpty() && !(m_api->hasLateAnswer() && !m_items.first().closing)) {
        Item item = m_items.takeFirst();
        m_nextAt = 0;
        const bool ok = item.command ? item.command(*m_api) : true;
        if (!self)
            return;
        if (item.closing) {
            --m_closingLeft;
        } else if (!m_ended && !item.kind.isEmpty() && m_api->hasLateAnswer() && item.resends < kMaxResends) {
            // Sent again once the device has finished it, unless a newer one of its kind waits:
            // the result reported is that of the state the device ends on.
            if (!hasKind(item.kind)) {
                ++item.resends;
                m_items.prepend(item);
            }
        } else if (!m_ended && item.done) {
            item.done(ok, *m_api);
            if (!self)
                return;
        }
    }
    m_running = false;
    if (!m_items.isEmpty())
        return;
    if (m_ended)
        finish();
    else if (isIdle())
        emit idle();
}

void DeviceCommandLine::onLateAnswerEnded()
{
    if (!m_items.isEmpty())
        run();
    else if (!m_ended && isIdle())
        emit idle();
}

void DeviceCommandLine::finish()
{
    m_closingLeft = 0;
    wakeWaitingLines();
    deleteLater();
}

void DeviceCommandLine::wakeWaitingLines()
{
    for (DeviceCommandLine *line : lines())
        if (!line->m_running && !line->m_items.isEmpty())
            QMetaObject::invokeMethod(line, "run", Qt::QueuedConnection);
}
