// The 3-2-1 countdown before a take and the "Saving" overlay while the file is finished.
#include "AppResources.h"
#include "EndRecordLoading.h"
#include "Screenshots.h"
#include "ThreeSecCountdown.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

class TestRecordPopups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void countdownCountsForThreeSeconds();
    void overlayCloses_data();
    void overlayCloses();
    void overlaySpinsClockwise();
    void dotGeometryFollowsTheSize_data();
    void dotGeometryFollowsTheSize();
    void screenshotsInBothLanguages();
};

void TestRecordPopups::initTestCase()
{
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
}

void TestRecordPopups::countdownCountsForThreeSeconds()
{
    QPointer<ThreeSecCountdown> countdown = new ThreeSecCountdown;
    QVERIFY(!countdown->isVisible());
    auto *number = countdown->findChild<QLabel *>(QStringLiteral("labelSec"));
    QStringList shown;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (countdown && (shown.isEmpty() || shown.last() != number->text()))
            shown << number->text();
    });
    watch.start(10);
    QElapsedTimer clock;
    clock.start();
    countdown->exec();
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= 2990 && took < 4500, qPrintable(QString::number(took)));
    QVERIFY(shown.size() >= 3);
    QCOMPARE(shown.mid(0, 3), (QStringList{"3", "2", "1"}));
    // Closed at the end of exec, deleted once the event loop runs.
    QVERIFY(countdown && !countdown->isVisible());
    QTRY_VERIFY(countdown.isNull());
}

void TestRecordPopups::overlayCloses_data()
{
    QTest::addColumn<int>("finishAfterMs");
    QTest::addColumn<int>("closesAtMs");
    QTest::newRow("file finished after 2 s") << 2000 << 2000;
    QTest::newRow("never finished") << -1 << 5000;
}

void TestRecordPopups::overlayCloses()
{
    QFETCH(int, finishAfterMs);
    QFETCH(int, closesAtMs);
    QPointer<EndRecordLoading> overlay = new EndRecordLoading;
    QVERIFY(!overlay->isVisible());
    QElapsedTimer clock;
    clock.start();
    overlay->start();
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->isAnimating());
    if (finishAfterMs >= 0)
        QTimer::singleShot(finishAfterMs, Qt::PreciseTimer, overlay, &EndRecordLoading::stop);
    QVERIFY(QTest::qWaitFor([&] { return overlay.isNull(); }, 7000));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= closesAtMs - 10 && took < closesAtMs + 1000, qPrintable(QString::number(took)));
}

void TestRecordPopups::overlaySpinsClockwise()
{
    EndRecordLoading *overlay = new EndRecordLoading;
    overlay->start();
    QCOMPARE(overlay->angle(), 0);
    QVERIFY(QTest::qWaitFor([&] { return overlay->angle() == 30; }, 500));
    QVERIFY(QTest::qWaitFor([&] { return overlay->angle() == 60; }, 500));
    overlay->stop();
    QVERIFY(!overlay->isAnimating());
    QVERIFY(!overlay->isVisible());
}

void TestRecordPopups::dotGeometryFollowsTheSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("c");
    QTest::newRow("222 x 299") << QSize(222, 299) << 32 << 4;
    QTest::newRow("s of 33 uses 0.23") << QSize(132, 400) << 19 << 2;
    QTest::newRow("s of 32 uses 0.35") << QSize(128, 400) << 18 << 3;
}

void TestRecordPopups::dotGeometryFollowsTheSize()
{
    QFETCH(QSize, size);
    QFETCH(int, r);
    QFETCH(int, c);
    int gotR = 0;
    int gotC = 0;
    EndRecordLoading::dotGeometry(size.width(), size.height(), &gotR, &gotC);
    QCOMPARE(gotR, r);
    QCOMPARE(gotC, c);
}

void TestRecordPopups::screenshotsInBothLanguages()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/resources/languages/bk_CN.qm")));
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/resources/languages/bk_EN.qm")));
    const struct
    {
        QTranslator *translator;
        QString suffix;
        QString countdownTip;
        QString savingTip;
    } languages[] = {{&chinese, "zh", QStringLiteral("即将进入录制"), QStringLiteral("正在保存中")},
                     {&english, "en", QStringLiteral("Coming recording"), QStringLiteral("Saving")}};
    for (const auto &l : languages) {
        QCoreApplication::installTranslator(l.translator);
        auto *countdown = new ThreeSecCountdown;
        countdown->retranslateUI();
        countdown->show();
        QVERIFY(QTest::qWaitForWindowExposed(countdown));
        QCOMPARE(countdown->findChild<QLabel *>(QStringLiteral("labelTip"))->text(), l.countdownTip);
        QVERIFY(keepScreenshot(countdown, QStringLiteral("record_countdown_") + l.suffix));
        countdown->close();

        auto *overlay = new EndRecordLoading;
        overlay->retranslateUI();
        overlay->start();
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        QTest::qWait(200);
        QCOMPARE(overlay->findChild<QLabel *>(QStringLiteral("labelTip"))->text(), l.savingTip);
        QVERIFY(keepScreenshot(overlay, QStringLiteral("record_saving_") + l.suffix));
        overlay->stop();
        QCoreApplication::removeTranslator(l.translator);
    }
}

QTEST_MAIN(TestRecordPopups)
#include "test_recordpopups.moc"
