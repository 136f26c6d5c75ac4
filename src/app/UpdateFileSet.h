#pragma once

#include <QDir>
#include <QStringList>

#include <functional>

// The files of an update in the application folder, replaced as a whole: the current
// files go aside into "updater-previous" first, then the new ones move in from the
// staging folder. A failure at any step puts the previous set back, and a replacement
// cut short by a crash is undone by recoverInterrupted().
class UpdateFileSet
{
public:
    using FileMover = std::function<bool(const QString &from, const QString &to)>;

    UpdateFileSet(const QDir &appDir, const QStringList &names);

    bool replaceFrom(const QDir &staging);
    // Puts back a set left aside by a replacement that did not finish.
    void recoverInterrupted();

    // Tests make a step fail; a null mover restores QFile::rename.
    static void setFileMover(FileMover mover);

private:
    QString asidePath(const QString &name) const;
    QString livePath(const QString &name) const;
    void putBack(const QStringList &movedAside, const QStringList &movedIn);
    static bool move(const QString &from, const QString &to);

    QDir m_appDir;
    QStringList m_names;
};
