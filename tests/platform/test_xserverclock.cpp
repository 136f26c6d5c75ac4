#include "XServerClock.h"

#include <QtTest>

namespace {
const qint64 kMs = 1000000;

// A stamp the server makes at a moment of this machine's clock, its own clock being offset.
quint32 stampAt(qint64 offsetNs, qint64 localNs)
{
    return quint32(quint64((localNs + offsetNs) / kMs));
}

// A request out from sent to back (ns), the server stamping it at a moment between.
struct Answer
{
    qint64 sentNs;
    qint64 stampedNs;
    qint64 backNs;
    qint64 offsetNs; // the server's clock less this machine's at that time
};
} // namespace

Q_DECLARE_METATYPE(QVector<Answer>)

class TestXServerClock : public QObject
{
    Q_OBJECT
private slots:
    void mapsStamps_data();
    void mapsStamps();
    void nothingBeforeTheFirstStamp();
};

void TestXServerClock::mapsStamps_data()
{
    QTest::addColumn<QVector<Answer>>("answers");
    // The moment of a last stamp to map (made with the last answer's offset), and how far off
    // its mapping may be.
    QTest::addColumn<qint64>("stampedNs");
    QTest::addColumn<qint64>("withinNs");

    const qint64 offset = 7 * 3600 * 1000 * kMs + 123456789; // the server started 7 h before
    QTest::newRow("one quick answer") << QVector<Answer>{{0, 1 * kMs, 2 * kMs, offset}} << 1 * kMs << 2 * kMs;
    // The slow answer alone leaves 100 ms of doubt; the quick one after it takes that away.
    QTest::newRow("a slow answer, then a quick one")
        << QVector<Answer>{{0, 80 * kMs, 100 * kMs, offset}, {200 * kMs, 200 * kMs + 300000, 201 * kMs, offset}}
        << 90 * kMs << 2 * kMs;
    QTest::newRow("a quick answer, then slow ones keep it")
        << QVector<Answer>{{0, 500000, 1 * kMs, offset},
                           {100 * kMs, 190 * kMs, 200 * kMs, offset},
                           {300 * kMs, 305 * kMs, 390 * kMs, offset}}
        << 305 * kMs << 2 * kMs;
    // The server's count of milliseconds passes 2^32 at 20 ms, between the answers; a stamp from
    // before it is mapped after (the first stamp of a batch, the second past the wrap).
    const qint64 nearWrap = qint64(0x100000000LL) * kMs - 20 * kMs;
    QTest::newRow("the server's clock wraps")
        << QVector<Answer>{{0, 500000, 1 * kMs, nearWrap}, {40 * kMs, 40 * kMs + 500000, 41 * kMs, nearWrap}}
        << 10 * kMs << 2 * kMs;
    QTest::newRow("the server's clock wraps, a stamp after it")
        << QVector<Answer>{{0, 500000, 1 * kMs, nearWrap}, {40 * kMs, 40 * kMs + 500000, 41 * kMs, nearWrap}}
        << 60 * kMs << 2 * kMs;
    // A server whose clock was set 5 s on: the old bounds no longer hold, the new answers do.
    QTest::newRow("the server's clock jumps")
        << QVector<Answer>{{0, 500000, 1 * kMs, offset},
                           {100 * kMs, 100 * kMs + 500000, 101 * kMs, offset + 5000 * kMs},
                           {200 * kMs, 200 * kMs + 500000, 201 * kMs, offset + 5000 * kMs}}
        << 250 * kMs << 2 * kMs;
    // A server whose clock runs 1 ms a second faster than this machine's: the bounds move on.
    QVector<Answer> drifting;
    for (int s = 0; s <= 20; ++s)
        drifting.append({s * 1000 * kMs, s * 1000 * kMs + 500000, s * 1000 * kMs + kMs, offset + s * kMs});
    QTest::newRow("the server's clock drifts") << drifting << 20 * 1000 * kMs + 500 * kMs << 3 * kMs;
}

void TestXServerClock::mapsStamps()
{
    QFETCH(QVector<Answer>, answers);
    QFETCH(qint64, stampedNs);
    QFETCH(qint64, withinNs);

    XServerClock clock;
    for (const Answer &a : answers)
        clock.add(stampAt(a.offsetNs, a.stampedNs), a.sentNs, a.backNs);
    const qint64 mapped = clock.toLocalNs(stampAt(answers.last().offsetNs, stampedNs));
    QVERIFY2(qAbs(mapped - stampedNs) <= withinNs,
             qPrintable(QStringLiteral("stamped at %1 ns, mapped to %2 ns (%3 ms off), bounds %4 ns apart")
                            .arg(stampedNs)
                            .arg(mapped)
                            .arg(double(mapped - stampedNs) / kMs)
                            .arg(clock.uncertaintyNs())));
}

void TestXServerClock::nothingBeforeTheFirstStamp()
{
    XServerClock clock;
    QCOMPARE(clock.toLocalNs(1234), qint64(-1));
    QCOMPARE(clock.uncertaintyNs(), qint64(-1));
}

QTEST_APPLESS_MAIN(TestXServerClock)
#include "test_xserverclock.moc"
