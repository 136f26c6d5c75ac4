#pragma once

#include <QString>
#include <QStringList>

// A folder of this user's alone, on another volume than the one his work belongs on, where
// work that cannot be written where it belongs is kept until a later start brings it back.
class AsideFolder
{
public:
    AsideFolder() = delete;

    // Where such a folder may be, first choice first: his state folder ($XDG_STATE_HOME, else
    // .local/state in a home that is his), then /var/tmp and /tmp, each named for him.
    static QStringList candidates();
    // The first of candidates that lies on another volume than awayFrom (its nearest existing
    // folder) and is, or is made, a folder of his that only he may enter and that nobody else may
    // move away: never one another account made or can write. Each one refused is told in
    // refused. Empty when none is.
    static QString choose(const QStringList &candidates, const QString &awayFrom, QStringList *refused);
    // Those of candidates that are folders of his that only he may enter (none is made): where a
    // later start looks for what was kept.
    static QStringList existing(const QStringList &candidates);
};
