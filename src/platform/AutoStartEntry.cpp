#include "AutoStartEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

QString AutoStartEntry::path(const QString &name)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

QString AutoStartEntry::quoteExec(const QString &programPath)
{
    // Desktop entry quoting: the whole argument in double quotes, with ", `, $ and \ escaped.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // A literal percent sign is written twice in Exec.
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return quoted;
}

bool AutoStartEntry::write(const QString &name, const QString &programPath)
{
    const QString file = path(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=%1\n").arg(name);
    text += QStringLiteral("Exec=%1\n").arg(quoteExec(programPath));
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    out.write(text.toUtf8());
    return out.commit();
}

bool AutoStartEntry::remove(const QString &name)
{
    const QString file = path(name);
    return !QFile::exists(file) || QFile::remove(file);
}

bool AutoStartEntry::exists(const QString &name)
{
    return QFile::exists(path(name));
}
