#include "AutoStartEntry.h"

#include "WriteLeftovers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

namespace {
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}
} // namespace

QString AutoStartEntry::path(const QString &name)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

QString AutoStartEntry::escapeValue(const QString &value)
{
    // Blanks at either end would be trimmed by readers: keep them as \s.
    int first = 0;
    int last = value.size();
    while (first < last && value.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && value.at(last - 1) == QLatin1Char(' '))
        --last;
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && (i < first || i >= last))
            escaped += QLatin1String("\\s");
        else if (!isControl(c))
            escaped += c;
    }
    return escaped;
}

QString AutoStartEntry::quoteExec(const QStringList &command)
{
    // Two layers, read back in the opposite order: the command line quotes each argument whole
    // in double quotes with ", `, $ and \ escaped, and a literal % is written %%; that line is
    // then written as a string value, whose own escaping doubles every backslash again
    // (a path's \ ends up as \\\\, its $ as \\$).
    QString line;
    for (const QString &word : command) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        line += QLatin1Char('"');
        for (const QChar c : word) {
            if (isControl(c) && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                return QString(); // no escape exists for these in a string value
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                line += QLatin1Char('\\');
            else if (c == QLatin1Char('%'))
                line += QLatin1Char('%');
            line += c;
        }
        line += QLatin1Char('"');
    }
    return escapeValue(line);
}

bool AutoStartEntry::write(const QString &name, const QStringList &command, WriteFailure *failure)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || std::any_of(name.cbegin(), name.cend(), isControl))
        return false;
    const QString exec = quoteExec(command);
    if (command.isEmpty() || command.first().isEmpty() || exec.isEmpty())
        return false;
    const QString file = path(name);
    // The system's error of the failed call, taken at once.
    auto failed = [failure, &file](qint64 bytes) {
        const int error = errno;
        if (failure)
            *failure = WriteFailure::of(error, file, bytes);
        return false;
    };
    errno = 0;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return failed(0);
    // What an earlier write cut short left beside the entry.
    WriteLeftovers::remove(file);
    QSaveFile out(file);
    // A desktop entry as the session's tools write them (the program's own files are private).
    errno = 0;
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return failed(0);
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeValue(name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    const QByteArray data = text.toUtf8();
    // Flushed before commit(), which misses an error of its own last flush (a full disk).
    errno = 0;
    if (out.write(data) != data.size() || !out.flush()) {
        failed(data.size());
        out.cancelWriting();
        return false;
    }
    errno = 0;
    return out.commit() || failed(data.size());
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
