#include "UpdateFileSet.h"

#include "Logger.h"

#include <QFile>
#include <QFileInfo>

namespace {
const char *const kAsideFolder = "updater-previous";
UpdateFileSet::FileMover s_mover;
} // namespace

UpdateFileSet::UpdateFileSet(const QDir &appDir, const QStringList &names)
    : m_appDir(appDir)
    , m_names(names)
{}

void UpdateFileSet::setFileMover(FileMover mover)
{
    s_mover = std::move(mover);
}

bool UpdateFileSet::move(const QString &from, const QString &to)
{
    return s_mover ? s_mover(from, to) : QFile::rename(from, to);
}

QString UpdateFileSet::asidePath(const QString &name) const
{
    return m_appDir.filePath(QLatin1String(kAsideFolder) + QLatin1Char('/') + name);
}

QString UpdateFileSet::livePath(const QString &name) const
{
    return m_appDir.filePath(name);
}

bool UpdateFileSet::replaceFrom(const QDir &staging)
{
    recoverInterrupted();
    if (!m_appDir.mkpath(QLatin1String(kAsideFolder)))
        return false;
    QStringList movedAside;
    for (const QString &name : qAsConst(m_names)) {
        if (!QFileInfo::exists(livePath(name)))
            continue;
        if (!move(livePath(name), asidePath(name))) {
            Logger::s_add(QStringLiteral("cannot set %1 aside; the previous files stay").arg(name));
            putBack(movedAside, QStringList());
            return false;
        }
        movedAside << name;
    }
    QStringList movedIn;
    for (const QString &name : qAsConst(m_names)) {
        if (!move(staging.filePath(name), livePath(name))) {
            Logger::s_add(QStringLiteral("cannot move %1 into the application folder").arg(name));
            putBack(movedAside, movedIn);
            return false;
        }
        movedIn << name;
    }
    QDir(m_appDir.filePath(QLatin1String(kAsideFolder))).removeRecursively();
    return true;
}

void UpdateFileSet::putBack(const QStringList &movedAside, const QStringList &movedIn)
{
    for (const QString &name : movedIn)
        QFile::remove(livePath(name));
    for (const QString &name : movedAside) {
        QFile::remove(livePath(name));
        if (!QFile::rename(asidePath(name), livePath(name)))
            Logger::s_add(QStringLiteral("cannot put %1 back").arg(name));
    }
    QDir aside(m_appDir.filePath(QLatin1String(kAsideFolder)));
    if (aside.isEmpty())
        aside.removeRecursively();
}

void UpdateFileSet::recoverInterrupted()
{
    QDir aside(m_appDir.filePath(QLatin1String(kAsideFolder)));
    if (!aside.exists())
        return;
    // Whatever stands aside is the last complete set: the live files are a mix.
    QStringList movedAside;
    for (const QString &name : qAsConst(m_names)) {
        if (QFileInfo::exists(asidePath(name)))
            movedAside << name;
    }
    if (!movedAside.isEmpty()) {
        Logger::s_add(QStringLiteral("an interrupted update left the previous files aside; they are put back"));
        putBack(movedAside, m_names);
    }
    aside.removeRecursively();
}
