#include "TestSupport.h"

#include <QDateTime>
#include <QtTest>

// The helpers the tests share, where they decide something of their own.
class TestTestSupport : public QObject
{
    Q_OBJECT
private slots:
    void midnightWait_data();
    void midnightWait();
};

void TestTestSupport::midnightWait_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("marginSecs");
    QTest::addColumn<qint64>("waitMs");
    const QDate day(2026, 12, 17);
    auto utc = [day](int h, int m, int s, int ms = 0) { return QDateTime(day, QTime(h, m, s, ms), Qt::UTC); };
    QTest::newRow("midday") << utc(12, 0, 0) << 180 << qint64(0);
    QTest::newRow("a second before the margin") << utc(23, 56, 59) << 180 << qint64(0);
    QTest::newRow("the margin left exactly") << utc(23, 57, 0) << 180 << qint64(0);
    QTest::newRow("a second inside the margin") << utc(23, 57, 1) << 180 << qint64(182000);
    QTest::newRow("a millisecond before midnight") << utc(23, 59, 59, 999) << 180 << qint64(3001);
    QTest::newRow("midnight") << utc(0, 0, 0) << 180 << qint64(0);
    QTest::newRow("just after midnight") << utc(0, 0, 1) << 180 << qint64(0);
    QTest::newRow("a long function's margin") << utc(23, 50, 0) << 900 << qint64(603000);
    QTest::newRow("outside a long function's margin") << utc(23, 44, 59) << 900 << qint64(0);
    QTest::newRow("the year's last minute")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0), Qt::UTC) << 180 << qint64(63000);
    // Midnight is the one of the time now is told in, not of UTC (15:59 there).
    QTest::newRow("eight hours east of UTC")
        << QDateTime(day, QTime(23, 59, 0), Qt::OffsetFromUTC, 8 * 3600) << 180 << qint64(63000);
    QTest::newRow("local time") << QDateTime(day, QTime(23, 59, 0)) << 180 << qint64(63000);
}

// Near midnight a test function waits until a few seconds into the next day; otherwise it starts
// at once.
void TestTestSupport::midnightWait()
{
    QFETCH(QDateTime, now);
    QFETCH(int, marginSecs);
    QFETCH(qint64, waitMs);
    QCOMPARE(midnightWaitMs(now, marginSecs), waitMs);
}

QTEST_GUILESS_MAIN(TestTestSupport)
#include "test_testsupport.moc"
