#include "Globals.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QFile>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void freshFolderDefaults();
    void playDelayWritesBack();
    void vectorAngle_data();
    void vectorAngle();
};

void TestSettings::freshFolderDefaults()
{
    TestAppDir dir;
    Settings::initDefaults();
    Settings s;
    QCOMPARE(s.saveFileDirPath(), dir.path());
    QCOMPARE(s.appLanguage(), 0);
    QVERIFY(s.trainingIP().isEmpty());
    QVERIFY(!s.isAppTraining());
    QVERIFY(!s.isUpdater());
    QVERIFY(s.isAppSelfStarting().isNull());
    QVERIFY(Globals::getAppStudents());
    QVERIFY(!Globals::getAppSelfStarting());
}

void TestSettings::playDelayWritesBack()
{
    TestAppDir dir;
    QCOMPARE(Settings().playDelay(QStringLiteral("300")), QStringLiteral("300"));
    QFile f(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("PlayDelay=300"));
    QCOMPARE(Settings().playDelay(QStringLiteral("500")), QStringLiteral("300"));
}

void TestSettings::vectorAngle_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("angle");
    QTest::newRow("up-right") << QPointF(10, -10) << 45.0;
    QTest::newRow("down-right") << QPointF(10, 10) << 135.0;
    QTest::newRow("down-left") << QPointF(-10, 10) << 225.0;
    QTest::newRow("up-left") << QPointF(-10, -10) << 315.0;
    QTest::newRow("down") << QPointF(0, 10) << 180.0;
    QTest::newRow("up") << QPointF(0, -10) << 0.0;
    QTest::newRow("right") << QPointF(10, 0) << 90.0;
    QTest::newRow("left") << QPointF(-10, 0) << 270.0;
    QTest::newRow("none") << QPointF(0, 0) << 0.0;
}

void TestSettings::vectorAngle()
{
    QFETCH(QPointF, to);
    QFETCH(double, angle);
    QCOMPARE(Globals::vectorAngle(QPointF(0, 0), to), angle);
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
