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

void DeviceCommandLine::add(Command command, Done done, const QString &kind, Late late)
{
    if (m_ended)
        return;
    if (!kind.isEmpty()) {
        for (Item &item : m_items) {
            if (item.kind == kind) {
                item.command = std::move(command);
                item.done = std::move(done);
                item.late = std::move(late);
                return;
            }
        }
    }
    m_items.append(Item{std::move(command), std::move(done), std::move(late), kind, false});
    run();
}

void DeviceCommandLine::addNext(Command command, Done done, Late late)
{
    if (m_ended)
        return;
    const int at = qMin(m_nextAt, m_items.size());
    m_items.insert(at, Item{std::move(command), std::move(done), std::move(late), QString(), false});
    m_nextAt = at + 1;
    run();
}

DeviceCommandLine::Done DeviceCommandLine::followDone(const Follow &follow)
{
    return [follow](bool ok, VideoApi &api) {
        if (!api.timedOut()) {
            if (follow.answered)
                follow.answered(ok, api);
            return;
        }
        // Its answer is still awaited, or never comes.
        const bool late = api.hasLateAnswer();
        if (follow.timedOut)
            follow.timedOut(api);
        if (!late && follow.unanswered)
            follow.unanswered();
    };
}

DeviceCommandLine::Late DeviceCommandLine::followLate(const Follow &follow)
{
    return [follow](bool answered, bool ok, VideoApi &api) {
        if (answered) {
            if (follow.answered)
                follow.answered(ok, api);
        } else if (follow.unanswered) {
            follow.unanswered();
        }
    };
}

void DeviceCommandLine::follow(Command command, const Follow &follow, const QString &kind)
{
    add(std::move(command), followDone(follow), kind, followLate(follow));
}

void DeviceCommandLine::followNext(Command command, const Follow &follow)
{
    addNext(std::move(command), followDone(follow), followLate(follow));
}

void DeviceCommandLine::end(const QList<Command> &closing)
{
    if (m_ended)
        return;
    m_ended = true;
    m_items.clear();
    for (const Command &command : closing)
        m_items.append(Item{command, Done(), Late(), QString(), true});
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
    // A command that timed out and that the device may still carry out holds the next one,
    // a closing one too, until its late answer (bounded by the client).
    while (!m_items.isEmpty() && !m_api->hasLateAnswer()) {
        Item item = m_items.takeFirst();
        m_nextAt = 0;
        const bool ok = item.command ? item.command(*m_api) : true;
        if (!self)
            return;
        if (item.closing) {
            --m_closingLeft;
            continue;
        }
        if (m_ended)
            continue;
        // Only this command can have left a late answer: none other ran while one was awaited.
        if (!ok && m_api->hasLateAnswer())
            m_lateHandler = std::move(item.late);
        if (item.done) {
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

void DeviceCommandLine::onLateAnswerEnded(bool answered, bool ok)
{
    const Late late = std::move(m_lateHandler);
    m_lateHandler = Late();
    if (late && !m_ended) {
        QPointer<DeviceCommandLine> self(this);
        late(answered, ok, *m_api);
        if (!self)
            return;
    }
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
