// Clicks that come through the X server (xdotool drives XTest), as a real mouse sends
// them: Qt hands these to widgets differently from events sent straight to a widget.
#include "DlbClickButton.h"
#include "TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class TestXServerClicks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dlbClickButton_data();
    void dlbClickButton();

private:
    bool xdotool(const QStringList &args);
    QWidget m_window;
    DlbClickButton *m_button = nullptr;
};

bool TestXServerClicks::xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestXServerClicks::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    m_window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window.setGeometry(200, 200, 300, 300);
    m_button = new DlbClickButton(&m_window);
    m_button->setGeometry(50, 50, 200, 200);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    const QPoint centre = m_button->mapToGlobal(m_button->rect().center());
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}));
}

void TestXServerClicks::dlbClickButton_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("single");
    QTest::addColumn<int>("dlb");
    QTest::addColumn<int>("right");
    // Each action is one xdotool call; "sleep N" waits N ms between them.
    QTest::newRow("single click") << QStringList{"click 1"} << 1 << 0 << 0;
    for (int gap : {50, 80, 150})
        QTest::addRow("double click, %d ms apart", gap)
            << QStringList{"click --repeat 2 --delay " + QString::number(gap) + " 1"} << 0 << 1 << 0;
    QTest::newRow("right click") << QStringList{"click 3"} << 0 << 0 << 1;
    QTest::newRow("two slow clicks") << QStringList{"click 1", "sleep 500", "click 1"} << 2 << 0 << 0;
    // A mouse has a right button: a long press of it is a click.
    QTest::newRow("long press") << QStringList{"mousedown 1", "sleep 900", "mouseup 1"} << 1 << 0 << 0;
}

void TestXServerClicks::dlbClickButton()
{
    QFETCH(QStringList, actions);
    QFETCH(int, single);
    QFETCH(int, dlb);
    QFETCH(int, right);
    // Far from the last row's clicks: no pair forms across rows.
    QTest::qWait(qApp->doubleClickInterval() + 100);
    QSignalSpy singleSpy(m_button, &DlbClickButton::lButtonClicked);
    QSignalSpy dlbSpy(m_button, &DlbClickButton::dlbClicked);
    QSignalSpy rightSpy(m_button, &DlbClickButton::rButtonClicked);
    for (const QString &action : actions) {
        if (action.startsWith(QLatin1String("sleep ")))
            QTest::qWait(action.mid(6).toInt());
        else
            QVERIFY(xdotool(action.split(QLatin1Char(' '))));
    }
    QTest::qWait(600); // the single-click timer runs out
    QCOMPARE(singleSpy.count(), single);
    QCOMPARE(dlbSpy.count(), dlb);
    QCOMPARE(rightSpy.count(), right);
}

QTEST_MAIN(TestXServerClicks)
#include "test_xserverclicks.moc"
