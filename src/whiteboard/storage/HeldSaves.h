#pragma once

#include "WriteFailure.h"

#include <QDir>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The teacher's work whose save failed (a page, a day's page list, a screen mark), kept in
// memory until a save of it succeeds: every later save (a page saved, a New page, a switch of
// page, the quit) starts it again. What a quit still cannot write is kept aside (AsideWork).
// Each cause of failure is told once, until nothing is held any more. GUI thread only.
class HeldSaves
{
public:
    using Retry = std::function<void()>;
    using SaveNow = std::function<bool()>;
    // Writes the work below root as its files lie below the board's save folder; true when all
    // of it is there, else why in *failure when the write failed.
    using KeepAside = std::function<bool(const QDir &root, WriteFailure *failure)>;
    enum Kind { Other, Page, PageList, ScreenMark };
    // What the teacher is told of held work: its kind and its name (a page's name, a list's day).
    struct Work
    {
        QString key;
        WriteFailure failure;
        Kind kind = Other;
        QString name;
    };

    // The save of key (the file it writes) failed: held with the retry that starts it again
    // (it reports back through hold or release) and, when it has one, the save made at once on
    // this thread (true when written) for the last try at quit, and the way to keep it aside
    // when it cannot be written where it belongs. A later hold of the same key replaces it.
    static void hold(const QString &key, const WriteFailure &failure, Retry retry, SaveNow saveNow = {},
                     KeepAside keepAside = {}, Kind kind = Other, const QString &name = QString());
    // A save of key starts: its retry is not started again while it runs (hold or release ends
    // it). A retry asked for meanwhile starts once it has failed.
    static void begin(const QString &key);
    // key was saved.
    static void release(const QString &key);
    // The work of key is given up (a page deleted, a writer gone): no longer held.
    static void forget(const QString &key);
    static bool isHeld(const QString &key);
    static QStringList keys();
    // Starts the save of everything held that is not being saved now.
    static void retryAll();
    // At quit, once the saves have ended: saves what is held at once (but busy, whose saves
    // still run); what still cannot be written is logged as lost. Returns the keys lost.
    static QStringList saveAllNow(const QSet<QString> &busy = {});
    // What is held, oldest first.
    static QList<Work> work();
    // At quit, when what is held cannot be written where it belongs: keeps it below folder (its
    // keepAside); what is kept is no longer held. Returns the keys still held; *failure (when
    // given) is why the first of them could not be written there, when that is known.
    static QStringList keepAside(const QString &folder, WriteFailure *failure = nullptr);

    // How the user is told of a failure; without a teller nothing is shown.
    static void setTeller(std::function<void(const WriteFailure &)> tell);
    // Forgets what is held and told (a board that goes away for good).
    static void clear();
};
