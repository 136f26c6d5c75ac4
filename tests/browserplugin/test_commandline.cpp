#include "CommandLine.h"

#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void windowsRules_data();
    void windowsRules();
};

void TestCommandLine::windowsRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("args");
    // The examples of the C runtime's documentation, then edges.
    QTest::newRow("quoted space") << R"("a b c" d e)" << QStringList{"a b c", "d", "e"};
    QTest::newRow("escaped quote") << R"("ab\"c" "\\" d)" << QStringList{R"(ab"c)", R"(\)", "d"};
    QTest::newRow("odd slashes") << R"(a\\\b d"e f"g h)" << QStringList{R"(a\\\b)", "de fg", "h"};
    QTest::newRow("slashes before quote") << R"(a\\\"b c d)" << QStringList{R"(a\"b)", "c", "d"};
    QTest::newRow("even slashes") << R"(a\\\\"b c" d e)" << QStringList{R"(a\\b c)", "d", "e"};
    QTest::newRow("doubled quote inside") << R"(a"b"" c d)" << QStringList{R"(ab" c d)"};
    QTest::newRow("empty argument") << R"(a "" b)" << QStringList{"a", "", "b"};
    QTest::newRow("only empty") << R"("")" << QStringList{""};
    QTest::newRow("tabs and runs of spaces") << "  a\t\tb  " << QStringList{"a", "b"};
    QTest::newRow("nothing") << "" << QStringList{};
    QTest::newRow("unclosed quote") << R"("a b)" << QStringList{"a b"};
    QTest::newRow("trailing slashes") << R"(c:\dir\ x)" << QStringList{R"(c:\dir\)", "x"};
    QTest::newRow("shell characters stay text") << R"(a;b|c $(d) `e`)" << QStringList{"a;b|c", "$(d)", "`e`"};
}

void TestCommandLine::windowsRules()
{
    QFETCH(QString, text);
    QFETCH(QStringList, args);
    QStringList got;
    for (const std::u16string &arg : splitCommandLine(text.toStdU16String()))
        got << QString::fromStdU16String(arg);
    QCOMPARE(got, args);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
