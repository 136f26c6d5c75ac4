// The daily log on a disk that fills up (a small filesystem of the test's own, in a mount
// namespace of its own): a line is written whole or not at all, and the lines the disk had no
// room for come, in order, once there is room again, with the next line or as the program ends.
#include "Logger.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestLogFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { waitAwayFromMidnight(); }
    void linesStayWholeAndComeLater_data();
    void linesStayWholeAndComeLater();

private:
    QTemporaryDir m_dir;
};

namespace {
// The texts of the log's lines; every line must be whole ("<date time> text") and the file must
// end with a line end.
QStringList linesOf(const QByteArray &log)
{
    if (!log.isEmpty() && !log.endsWith('\n'))
        return {QStringLiteral("cut: ") + QString::fromLocal8Bit(log.right(40))};
    static const QRegularExpression whole(QStringLiteral("^<\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d> (.*)$"));
    QStringList lines;
    for (const QByteArray &line : log.split('\n')) {
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch m = whole.match(QString::fromLocal8Bit(line));
        lines << (m.hasMatch() ? m.captured(1) : QStringLiteral("cut: ") + QString::fromLocal8Bit(line));
    }
    return lines;
}
} // namespace

void TestLogFullDisk::linesStayWholeAndComeLater_data()
{
    QTest::addColumn<bool>("atTheEnd");
    QTest::newRow("with the next line") << false;
    QTest::newRow("as the program ends") << true;
}

// Lines longer than a block: the room left in the log's last block takes the start of one, never
// all of it.
static QString fullLine(int i)
{
    return QStringLiteral("full %1 ").arg(i) + QString(QLatin1Char('x')).repeated(5000);
}

void TestLogFullDisk::linesStayWholeAndComeLater()
{
    QFETCH(bool, atTheEnd);
    SmallDisk disk;
    QVERIFY(disk.mount(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())), 1024 * 1024, 100));
    qputenv("BRASKO_APP_DIR", QFile::encodeName(disk.path()));
    const QString log = QDir(disk.path()).filePath(
        QStringLiteral("logs/%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    Logger::s_add(QStringLiteral("before"));
    QVERIFY(disk.fillBytes());
    QStringList expected{QStringLiteral("before")};
    for (int i = 0; i < 3; ++i)
        expected << fullLine(i);
    if (atTheEnd) {
        // A program of its own logs the lines on the full disk, and ends once there is room again.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRASKO_APP_DIR"), disk.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--log-until-room")});
        QVERIFY(child.waitForStarted(5000));
        QByteArray said;
        QVERIFY(waitUntil([&] { return (said += child.readAllStandardOutput()).contains("logged"); }, 10000));
        QCOMPARE(linesOf(readFile(log)), QStringList{QStringLiteral("before")});
        QVERIFY(disk.empty());
        child.write("go\n");
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
    } else {
        for (int i = 0; i < 3; ++i)
            Logger::s_add(fullLine(i));
        QCOMPARE(linesOf(readFile(log)), QStringList{QStringLiteral("before")});
        QVERIFY(disk.empty());
        Logger::s_add(QStringLiteral("after"));
        expected << QStringLiteral("after");
    }
    QCOMPARE(linesOf(readFile(log)), expected);
}

int main(int argc, char **argv)
{
    // The child of the test: lines on the full disk, then the end once told there is room.
    if (argc > 1 && qstrcmp(argv[1], "--log-until-room") == 0) {
        QCoreApplication app(argc, argv);
        for (int i = 0; i < 3; ++i)
            Logger::s_add(fullLine(i));
        std::printf("logged\n");
        std::fflush(stdout);
        char answer[8] = {};
        return std::fgets(answer, sizeof answer, stdin) ? 0 : 1;
    }
    return SmallDisk::testMain<TestLogFullDisk>(argc, argv);
}

#include "test_logfulldisk.moc"
