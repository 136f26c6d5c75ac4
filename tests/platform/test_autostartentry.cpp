#include "AutoStartEntry.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTextCodec>
#include <QtTest>

namespace {
// A reader of the written entry, strict where the desktop entry format is: the key file
// lines, then the string value's escapes, then the Exec quoting and its %% field code.
struct Entry
{
    QStringList groups;
    QMap<QString, QString> values; // raw, as written
    QString error;
};

Entry parseKeyFile(const QByteArray &data)
{
    Entry entry;
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars > 0) {
        entry.error = QStringLiteral("not UTF-8");
        return entry;
    }
    if (!text.endsWith(QLatin1Char('\n'))) {
        entry.error = QStringLiteral("no line end at the end");
        return entry;
    }
    const QStringList lines = text.left(text.size() - 1).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            entry.groups << line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed();
        static const QRegularExpression keyForm(QStringLiteral("^[A-Za-z0-9-]+$"));
        if (eq < 0 || !keyForm.match(key).hasMatch() || entry.groups.isEmpty()) {
            entry.error = QStringLiteral("bad line: ") + line;
            return entry;
        }
        if (entry.values.contains(key)) {
            entry.error = QStringLiteral("key twice: ") + key;
            return entry;
        }
        // Blanks around = belong to neither key nor value.
        QString value = line.mid(eq + 1);
        while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
            value.remove(0, 1);
        entry.values.insert(key, value);
    }
    return entry;
}

// First stage: the string value escapes \s \n \t \r \\ (any other escape is an error).
bool unescapeString(const QString &raw, QString *out)
{
    out->clear();
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
        if (c != QLatin1Char('\\')) {
            *out += c;
            continue;
        }
        if (++i == raw.size())
            return false;
        switch (raw.at(i).unicode()) {
        case 's':
            *out += QLatin1Char(' ');
            break;
        case 'n':
            *out += QLatin1Char('\n');
            break;
        case 't':
            *out += QLatin1Char('\t');
            break;
        case 'r':
            *out += QLatin1Char('\r');
            break;
        case '\\':
            *out += QLatin1Char('\\');
            break;
        default:
            return false;
        }
    }
    return true;
}

// Second stage: the command line. Arguments are split at spaces; an argument holding a
// reserved character must be quoted; inside double quotes only ", `, $ and \ are escaped.
// Then field codes: %% is a literal %, and this entry uses no other.
bool splitExec(const QString &command, QStringList *args)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    args->clear();
    int i = 0;
    while (i < command.size()) {
        if (command.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString arg;
        if (command.at(i) == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == command.size())
                    return false; // quote not closed
                const QChar c = command.at(i);
                if (c == QLatin1Char('"')) {
                    ++i;
                    break;
                }
                if (c == QLatin1Char('`') || c == QLatin1Char('$'))
                    return false; // must be escaped
                if (c == QLatin1Char('\\')) {
                    if (++i == command.size() || !QStringLiteral("\"`$\\").contains(command.at(i)))
                        return false;
                }
                arg += command.at(i);
            }
            if (i < command.size() && command.at(i) != QLatin1Char(' '))
                return false;
        } else {
            for (; i < command.size() && command.at(i) != QLatin1Char(' '); ++i) {
                if (reserved.contains(command.at(i)))
                    return false;
                arg += command.at(i);
            }
        }
        QString expanded;
        for (int k = 0; k < arg.size(); ++k) {
            if (arg.at(k) == QLatin1Char('%')) {
                if (++k == arg.size() || arg.at(k) != QLatin1Char('%'))
                    return false;
            }
            expanded += arg.at(k);
        }
        *args << expanded;
    }
    return true;
}

// Reads back the entry written for name: its unescaped Name and the program its Exec runs.
QString readBack(const QString &file, QString *name, QString *program)
{
    const Entry entry = parseKeyFile(readFile(file));
    if (!entry.error.isEmpty())
        return entry.error;
    if (entry.groups != QStringList{QStringLiteral("Desktop Entry")})
        return QStringLiteral("groups: ") + entry.groups.join(QLatin1Char(','));
    if (entry.values.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return QStringLiteral("no Type=Application");
    if (!unescapeString(entry.values.value(QStringLiteral("Name")), name))
        return QStringLiteral("bad Name value");
    QString command;
    if (!unescapeString(entry.values.value(QStringLiteral("Exec")), &command))
        return QStringLiteral("bad Exec string value");
    QStringList args;
    if (!splitExec(command, &args))
        return QStringLiteral("bad Exec command line: ") + command;
    if (args.size() != 1)
        return QStringLiteral("Exec has %1 arguments: ").arg(args.size()) + args.join(QLatin1Char('|'));
    *program = args.first();
    return QString();
}

// desktop-file-validate, when installed; CI installs it, so there it must be present.
QString validator()
{
    return QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
}
} // namespace

class TestAutoStartEntry : public QObject
{
    Q_OBJECT

private slots:
    void programPaths_data();
    void programPaths();
    void names_data();
    void names();
    void refused_data();
    void refused();

private:
    void checkEntry(const QString &name, const QString &program);
};

void TestAutoStartEntry::checkEntry(const QString &name, const QString &program)
{
    TestAppDir dir;
    // What a write killed before its rename left beside the entry goes with the next write.
    const QString leftover = AutoStartEntry::path(name) + QStringLiteral(".ZqbnKa");
    QVERIFY(writeFile(leftover, "[Desktop Entry]\n"));
    QVERIFY(AutoStartEntry::write(name, program));
    QVERIFY(!QFileInfo::exists(leftover));
    const QString file = AutoStartEntry::path(name);
    QCOMPARE(file, dir.filePath(QStringLiteral("xdg-config/autostart/%1.desktop").arg(name)));
    QVERIFY(AutoStartEntry::exists(name));

    QString readName;
    QString readProgram;
    const QString error = readBack(file, &readName, &readProgram);
    QVERIFY2(error.isEmpty(), qPrintable(error + QStringLiteral("\n") + QString::fromUtf8(readFile(file))));
    QCOMPARE(readName, name);
    QCOMPARE(readProgram, program);

    const QString tool = validator();
    // scripts/install-deps.sh installs it: without it the check would not run at all.
    if (tool.isEmpty())
        QFAIL("desktop-file-validate is not installed (package desktop-file-utils: run scripts/install-deps.sh)");
    QProcess check;
    check.start(tool, {file});
    QVERIFY(check.waitForFinished(20000));
    const QString output = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
             qPrintable(output + QString::fromUtf8(readFile(file))));
    QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));

    QVERIFY(AutoStartEntry::remove(name));
    QVERIFY(!AutoStartEntry::exists(name));
}

void TestAutoStartEntry::programPaths_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("plain") << "/opt/brasko/Brasko";
    QTest::newRow("blanks") << "/home/a b/Brasko App";
    QTest::newRow("blanks at segment ends") << "/x/ lead/trail /B ";
    QTest::newRow("backslash") << "/x/a\\b";
    QTest::newRow("two backslashes") << "/x/a\\\\b";
    QTest::newRow("backslash at the end") << "/x/B\\";
    QTest::newRow("backslash before escapes") << "/x/\\s\\n\\t\\\\/B";
    QTest::newRow("double quote") << "/x/\"q\"/B";
    QTest::newRow("dollar") << "/x/$HOME/$(id)/B";
    QTest::newRow("backquote") << "/x/`id`/B";
    QTest::newRow("escaped specials") << "/x/\\\"\\$\\`/B";
    QTest::newRow("percent") << "/x/100%/B";
    QTest::newRow("field code look-alikes") << "/x/%f%%u%/B%";
    QTest::newRow("apostrophe") << "/x/it's/B";
    QTest::newRow("shell characters") << "/x/a;b&c|d<e>f*g?h#i(j)~k=l/B";
    QTest::newRow("non-ASCII") << QStringLiteral("/home/zo\u00eb/\u8bfe\u5802/\U0001F4DA/Brasko");
    QTest::newRow("line breaks and tabs") << "/x/a\nb\tc\rd/B";
    QTest::newRow("very long") << QStringLiteral("/x") + QStringLiteral("/l\u00e4ng \\ \"$`%' seg").repeated(400) +
                                      QStringLiteral("/B");
}

void TestAutoStartEntry::programPaths()
{
    QFETCH(QString, program);
    checkEntry(QStringLiteral("Brasko"), program);
}

void TestAutoStartEntry::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Brasko";
    QTest::newRow("blank") << "Brasko Board";
    QTest::newRow("outer blanks") << "  Brasko ";
    QTest::newRow("specials") << "100% \"$`\\' #;=[x]";
    QTest::newRow("non-ASCII") << QStringLiteral("Brasko \u8bfe\u5802");
}

void TestAutoStartEntry::names()
{
    QFETCH(QString, name);
    checkEntry(name, QStringLiteral("/opt/brasko/Brasko"));
}

void TestAutoStartEntry::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program");
    QTest::newRow("control character in path") << "Brasko" << QStringLiteral("/x/a\u0001b");
    QTest::newRow("NUL in path") << "Brasko" << QString(QStringLiteral("/x/a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("empty path") << "Brasko" << QString();
    QTest::newRow("empty name") << QString() << "/opt/brasko/Brasko";
    QTest::newRow("slash in name") << "../Brasko"
                                   << "/opt/brasko/Brasko";
    QTest::newRow("line break in name") << "Bra\nsko"
                                        << "/opt/brasko/Brasko";
}

void TestAutoStartEntry::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, program);
    TestAppDir dir;
    QVERIFY(!AutoStartEntry::write(name, program));
    QVERIFY(!QFile::exists(AutoStartEntry::path(name)));
    const QDir autostart(dir.filePath(QStringLiteral("xdg-config/autostart")));
    QVERIFY2(autostart.entryList(QDir::Files | QDir::Hidden).isEmpty(), "an entry was written");
}

QTEST_GUILESS_MAIN(TestAutoStartEntry)
#include "test_autostartentry.moc"
