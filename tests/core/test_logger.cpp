#include "Logger.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <ctime>

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void lineFormat_data();
    void lineFormat();
    void wholeLinesUnderManyThreads();
    void addOnceWritesOnce();
    void linesAfterMidnightGoToTheNextDaysFile();
};

void TestLogger::lineFormat_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "Startup successful" << QByteArray(" Startup successful\n");
    QTest::newRow("placeholders kept") << "value %1 and %2" << QByteArray(" value %1 and %2\n");
    QTest::newRow("empty") << "" << QByteArray(" \n");
    QTest::newRow("line ends unchanged") << "a\nb" << QByteArray(" a\nb\n");
    QTest::newRow("chinese") << QString::fromUtf8("无网络连接") << QString::fromUtf8(" 无网络连接\n").toLocal8Bit();
}

void TestLogger::lineFormat()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, written);
    TestAppDir dir;
    QVERIFY(!QDir(dir.filePath(QStringLiteral("logs"))).exists());
    Logger::s_add(QStringLiteral("first"));
    Logger::s_add(message);
    const QByteArray log = appLog(dir.path());
    // "<yyyy-MM-dd hh:mm:ss> text" and LF, the time inserted before the text.
    const int nl = log.indexOf('\n');
    const QRegularExpression first(QStringLiteral("^<\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d> first\\n$"));
    QVERIFY2(first.match(QString::fromLatin1(log.left(nl + 1))).hasMatch(), log.constData());
    const QByteArray second = log.mid(nl + 1);
    QVERIFY2(second.size() > 21 && second.at(0) == '<' && second.at(20) == '>', log.constData());
    QCOMPARE(second.mid(21), written);
    const QDateTime stamp =
        QDateTime::fromString(QString::fromLatin1(second.mid(1, 19)), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(stamp.isValid());
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) <= 2);
    QVERIFY(!log.contains('\r'));
}

class LogWriter : public QThread
{
public:
    LogWriter(int id, int lines)
        : m_id(id)
        , m_lines(lines)
    {}
    void run() override
    {
        const QString filler(300, QLatin1Char('x'));
        for (int i = 0; i < m_lines; ++i)
            Logger::s_add(QStringLiteral("T%1-%2 %3").arg(m_id).arg(i).arg(filler));
    }

private:
    int m_id;
    int m_lines;
};

void TestLogger::wholeLinesUnderManyThreads()
{
    TestAppDir dir;
    const int threads = 8, lines = 200;
    QList<LogWriter *> writers;
    for (int t = 0; t < threads; ++t)
        writers << new LogWriter(t, lines);
    for (LogWriter *w : writers)
        w->start();
    for (LogWriter *w : writers) {
        QVERIFY(w->wait(60000));
        delete w;
    }
    const QList<QByteArray> written = appLog(dir.path()).split('\n');
    QCOMPARE(written.size(), threads * lines + 1);
    QVERIFY(written.last().isEmpty());
    const QRegularExpression re(QStringLiteral("^<\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d> T(\\d)-(\\d+) x{300}$"));
    QVector<int> next(threads, 0);
    for (int i = 0; i < written.size() - 1; ++i) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(written[i]));
        QVERIFY2(m.hasMatch(), written[i].left(80).constData());
        // Each thread's lines appear complete and in its own order.
        const int t = m.captured(1).toInt();
        QCOMPARE(m.captured(2).toInt(), next[t]);
        ++next[t];
    }
}

void TestLogger::addOnceWritesOnce()
{
    TestAppDir dir;
    const QString text = QStringLiteral("damaged file %1").arg(dir.path());
    Logger::s_addOnce(text);
    Logger::s_addOnce(text);
    Logger::s_addOnce(text + QStringLiteral(" other"));
    const QByteArray log = appLog(dir.path());
    QCOMPARE(log.count('\n'), 2);
}

// A program running across midnight goes on in the new day's file; nothing is lost.
void TestLogger::linesAfterMidnightGoToTheNextDaysFile()
{
    TestAppDir dir;
    // A time zone whose midnight is one second away.
    const qint64 secondOfDay = QDateTime::currentSecsSinceEpoch() % 86400;
    const qint64 west = (secondOfDay - (86400 - 1) + 86400) % 86400;
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", QStringLiteral("XXX%1:%2:%3")
                      .arg(west / 3600)
                      .arg(west % 3600 / 60, 2, 10, QLatin1Char('0'))
                      .arg(west % 60, 2, 10, QLatin1Char('0'))
                      .toLatin1());
    tzset();
    const QDate before = QDate::currentDate();
    Logger::s_add(QStringLiteral("before midnight"));
    const bool turned = waitUntil([&] { return QDate::currentDate() != before; }, 5000);
    Logger::s_add(QStringLiteral("after midnight"));
    const QDate after = QDate::currentDate();
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    QVERIFY(turned);

    const QDir logs(dir.filePath(QStringLiteral("logs")));
    const QString first = before.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    const QString second = after.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    QCOMPARE(logs.entryList(QDir::Files), (QStringList{first, second}));
    QVERIFY(readFile(logs.filePath(first)).endsWith("> before midnight\n"));
    QVERIFY(readFile(logs.filePath(second)).endsWith("> after midnight\n"));
    QVERIFY(readFile(logs.filePath(second)).startsWith('<' + after.toString(QStringLiteral("yyyy-MM-dd")).toLatin1()));
    // The tests' reader sees both days as one text.
    QCOMPARE(appLog(dir.path()), readFile(logs.filePath(first)) + readFile(logs.filePath(second)));
}

QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"
