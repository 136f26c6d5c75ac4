#include "HeldSaves.h"

#include "Logger.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QTimer>

namespace {

struct Held
{
    WriteFailure failure;
    HeldSaves::Retry retry;
    HeldSaves::SaveNow saveNow;
    HeldSaves::KeepAside keepAside;
    HeldSaves::Kind kind = HeldSaves::Other;
    QString name;
    bool running = false;
    // A retry was asked for while the save ran.
    bool again = false;
};

struct Registry
{
    // By key, in the order first held: retries start oldest first.
    QMap<QString, Held> held;
    QStringList order;
    std::function<void(const WriteFailure &)> tell;
    // Causes told since nothing was held; those waiting while a box is open.
    QSet<int> told;
    QList<WriteFailure> waiting;
    bool telling = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

void tellNext()
{
    Registry &r = registry();
    if (r.telling || r.waiting.isEmpty() || !r.tell)
        return;
    const WriteFailure failure = r.waiting.takeFirst();
    r.telling = true;
    // The box waits for an answer; the save that failed does not.
    r.tell(failure);
    r.telling = false;
    if (!r.waiting.isEmpty())
        QTimer::singleShot(0, qApp, &tellNext);
}

void tell(const WriteFailure &failure)
{
    Registry &r = registry();
    if (!r.tell || r.told.contains(failure.cause()))
        return;
    r.told.insert(failure.cause());
    r.waiting.append(failure);
    QTimer::singleShot(0, qApp, &tellNext);
}

void retryOne(const QString &key)
{
    Registry &r = registry();
    auto it = r.held.find(key);
    if (it == r.held.end() || it->running || !it->retry)
        return;
    it->running = true;
    const HeldSaves::Retry retry = it->retry;
    retry();
}

} // namespace

void HeldSaves::hold(const QString &key, const WriteFailure &failure, Retry retry, SaveNow saveNow,
                     KeepAside keepAside, Kind kind, const QString &name)
{
    Registry &r = registry();
    const auto old = r.held.constFind(key);
    const bool again = old != r.held.constEnd() && old->again;
    if (old == r.held.constEnd()) {
        r.order.append(key);
        Logger::s_add(QStringLiteral("held unsaved: %1 (%2)").arg(key, failure.logText()));
    }
    r.held.insert(key,
                  Held{failure, std::move(retry), std::move(saveNow), std::move(keepAside), kind, name, false, false});
    tell(failure);
    // The save that failed began before the last call for a retry: that retry is due now.
    if (again)
        QTimer::singleShot(0, qApp, [key] { retryOne(key); });
}

void HeldSaves::begin(const QString &key)
{
    Registry &r = registry();
    auto it = r.held.find(key);
    if (it != r.held.end())
        it->running = true;
}

void HeldSaves::release(const QString &key)
{
    if (isHeld(key))
        Logger::s_add(QStringLiteral("held unsaved: %1 saved").arg(key));
    forget(key);
}

void HeldSaves::forget(const QString &key)
{
    Registry &r = registry();
    if (r.held.remove(key) == 0)
        return;
    r.order.removeAll(key);
    if (r.held.isEmpty())
        r.told.clear();
}

bool HeldSaves::isHeld(const QString &key)
{
    return registry().held.contains(key);
}

QStringList HeldSaves::keys()
{
    return registry().order;
}

void HeldSaves::retryAll()
{
    Registry &r = registry();
    // A retry may hold or release keys (its save may end at once): the keys are taken first.
    const QStringList keys = r.order;
    for (const QString &key : keys) {
        auto it = r.held.find(key);
        if (it == r.held.end())
            continue;
        if (it->running)
            it->again = true;
        else
            retryOne(key);
    }
}

QStringList HeldSaves::saveAllNow(const QSet<QString> &busy)
{
    Registry &r = registry();
    QStringList lost;
    const QStringList keys = r.order;
    for (const QString &key : keys) {
        const auto it = r.held.constFind(key);
        if (it == r.held.constEnd())
            continue;
        if (busy.contains(key)) {
            Logger::s_add(QStringLiteral("quit: %1 is still being saved").arg(key));
            continue;
        }
        const SaveNow saveNow = it->saveNow;
        const WriteFailure failure = it->failure;
        if (saveNow && saveNow()) {
            Logger::s_add(QStringLiteral("quit: %1 saved at the last try").arg(key));
            release(key);
            continue;
        }
        Logger::s_add(QStringLiteral("quit: %1 could not be saved (%2), it is lost").arg(key, failure.logText()));
        lost.append(key);
    }
    return lost;
}

QList<HeldSaves::Work> HeldSaves::work()
{
    Registry &r = registry();
    QList<Work> out;
    for (const QString &key : qAsConst(r.order)) {
        const auto it = r.held.constFind(key);
        if (it != r.held.constEnd())
            out.append(Work{key, it->failure, it->kind, it->name});
    }
    return out;
}

QStringList HeldSaves::keepAside(const QString &folder, WriteFailure *failure)
{
    Registry &r = registry();
    const QStringList keys = r.order;
    QStringList left;
    for (const QString &key : keys) {
        const auto it = r.held.constFind(key);
        if (it == r.held.constEnd())
            continue;
        const KeepAside keep = it->keepAside;
        const WriteFailure held = it->failure;
        WriteFailure why;
        if (keep && keep(QDir(folder), &why)) {
            Logger::s_add(QStringLiteral("quit: %1 could not be saved (%2), it is kept in %3 until the next start")
                              .arg(key, held.logText(), folder));
            forget(key);
            continue;
        }
        if (why.isFailure())
            Logger::s_add(
                QStringLiteral("quit: %1 not kept in %2: %3 in %4").arg(key, folder, why.logText(), why.folder()));
        if (failure && !failure->isFailure())
            *failure = why;
        left.append(key);
    }
    return left;
}

void HeldSaves::setTeller(std::function<void(const WriteFailure &)> tell)
{
    registry().tell = std::move(tell);
}

void HeldSaves::clear()
{
    Registry &r = registry();
    r.held.clear();
    r.order.clear();
    r.told.clear();
    r.waiting.clear();
}
