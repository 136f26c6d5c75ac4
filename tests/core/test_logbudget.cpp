#include "AppLogTexts.h"
#include "LogBudget.h"

#include <QtTest>

// The budget against a clock of the test's own: a minute's lines up to the rate, the count of
// the rest before the next minute's first line, and once only.
class TestLogBudget : public QObject
{
    Q_OBJECT
private slots:
    void minuteKeepsRateAndCountsTheRest_data();
    void minuteKeepsRateAndCountsTheRest();
};

namespace {
const QString kLeftOut = QStringLiteral("test: %1 more lines in the minute before were not logged");
} // namespace

void TestLogBudget::minuteKeepsRateAndCountsTheRest_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("logged");
    QTest::newRow("100 lines") << 100 << 60;
    QTest::newRow("the rate exactly") << 60 << 60;
    QTest::newRow("a few") << 5 << 5;
}

void TestLogBudget::minuteKeepsRateAndCountsTheRest()
{
    QFETCH(int, sent);
    QFETCH(int, logged);
    TestAppDir dir;
    qint64 now = 1000;
    LogBudget budget(kLeftOut, 60, [&now] { return now; });
    // Spread over the minute: the last one comes 59.4 s after the first.
    const qint64 step = 59400 / sent;
    for (int i = 0; i < sent; ++i) {
        now = 1000 + i * step;
        budget.add(QStringLiteral("line %1").arg(i));
    }
    now = 1000 + 60000;
    budget.add(QStringLiteral("next minute"));
    now += 60000;
    budget.add(QStringLiteral("third minute"));

    QStringList expected;
    for (int i = 0; i < logged; ++i)
        expected << QStringLiteral("line %1").arg(i);
    if (sent > logged)
        expected << kLeftOut.arg(sent - logged);
    expected << QStringLiteral("next minute") << QStringLiteral("third minute");
    QCOMPARE(appLogTexts(dir.path()), expected);
}

QTEST_GUILESS_MAIN(TestLogBudget)
#include "test_logbudget.moc"
