#include "Globals.h"
#include "LoadingDialog.h"
#include "MainWidget.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

class TestStartWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void startPicture_data();
    void startPicture();
    void keysDoNotCloseStartImage();
    void mainWidgetSlots();
};

void TestStartWidgets::initTestCase()
{
    Globals::initResources();
}

void TestStartWidgets::cleanup()
{
    Globals::setScreenGeometryOverride(QRect());
}

void TestStartWidgets::startPicture_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("sixteenByTen");
    QTest::newRow("1920x1200") << QSize(1920, 1200) << true;
    QTest::newRow("1680x1050") << QSize(1680, 1050) << true;
    QTest::newRow("1440x900") << QSize(1440, 900) << true;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
    QTest::newRow("1366x768") << QSize(1366, 768) << false;
    QTest::newRow("1024x768") << QSize(1024, 768) << false;
    QTest::newRow("1921x1200") << QSize(1921, 1200) << false;
}

void TestStartWidgets::startPicture()
{
    QFETCH(QSize, screen);
    QFETCH(bool, sixteenByTen);
    const QString expected = sixteenByTen ? QStringLiteral(":/resources/images/others/execute_loading_1920X1200.jpg")
                                          : QStringLiteral(":/resources/images/others/execute_loading.jpg");
    QCOMPARE(LoadingDialog::pictureForScreen(screen), expected);

    Globals::setScreenGeometryOverride(QRect(QPoint(0, 0), screen));
    LoadingDialog dialog;
    QCOMPARE(dialog.size(), screen);
    QCOMPARE(dialog.windowFlags() & ~Qt::Window, Qt::WindowFlags(Qt::FramelessWindowHint));
    QCOMPARE(dialog.picture().size(), sixteenByTen ? QSize(1920, 1200) : QSize(1920, 1080));
}

void TestStartWidgets::keysDoNotCloseStartImage()
{
    Globals::setScreenGeometryOverride(QRect(0, 0, 320, 200));
    LoadingDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kWorkTimeoutMs));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&dialog, key);
    QVERIFY(dialog.isVisible());
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(50, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    dialog.startCloseTimer(300);
    QVERIFY(t.elapsed() >= 290);
    QVERIFY(!dialog.isVisible());
    // The picture is painted over the whole window.
    const QColor painted = dialog.grab().toImage().pixelColor(160, 20);
    const QColor picture = dialog.picture().toImage().scaled(320, 200).pixelColor(160, 20);
    QVERIFY(qAbs(painted.red() - picture.red()) + qAbs(painted.green() - picture.green()) +
                qAbs(painted.blue() - picture.blue()) <
            24);
}

void TestStartWidgets::mainWidgetSlots()
{
    Globals::setScreenGeometryOverride(QRect(0, 0, 640, 400));
    MainWidget main;
    QCOMPARE(main.size(), QSize(640, 400));
    QVERIFY(main.windowFlags() & Qt::FramelessWindowHint);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main, kWorkTimeoutMs));
    main.switchToDesk();
    QVERIFY(!main.isVisible());
    main.appAlreadyRunning();
    QVERIFY(main.isVisible());
    QCOMPARE(main.currentWidget(), main.boardPage());
}

QTEST_MAIN(TestStartWidgets)
#include "test_startwidgets.moc"
