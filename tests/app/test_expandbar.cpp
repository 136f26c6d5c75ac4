// The expand bar: which buttons show, the widths and offsets they give, and the slide steps.
#include "ExpandBar.h"
#include "Globals.h"
#include "TestSupport.h"
#include "TouchButton.h"

#include <QtTest>

#include <memory>

class TestExpandBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonSets_data();
    void buttonSets();
    void slideSteps_data();
    void slideSteps();
    void slideWithTheTimer();
    void toggleDuringSlideIsDropped();
    void markClosesBeforeTheGrab();

private:
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<ExpandBar> m_bar;
};

void TestExpandBar::initTestCase()
{
    Globals::initResources();
}

void TestExpandBar::init()
{
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    m_bar = std::make_unique<ExpandBar>();
    m_bar->realCameraPresent = [] { return false; };
}

void TestExpandBar::cleanup()
{
    m_bar.reset();
    m_dir.reset();
}

void TestExpandBar::buttonSets_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("trainingIp");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("leftOffset");
    const QString ip = QStringLiteral("127.0.0.42");
    const QStringList all = {"toolButtonCloudDisk", "toolButtonCamera", "toolButtonTraining", "toolButtonRecorder",
                             "toolButtonMark"};
    QTest::newRow("camera and training") << true << true << ip << false << all << 350 << 126;
    QTest::newRow("camera") << true << false << ip << false
                            << QStringList{"toolButtonCloudDisk", "toolButtonCamera", "toolButtonRecorder",
                                           "toolButtonMark"}
                            << 280 << 114;
    QTest::newRow("training") << false << true << ip << false
                              << QStringList{"toolButtonCloudDisk", "toolButtonTraining", "toolButtonRecorder",
                                             "toolButtonMark"}
                              << 280 << 114;
    QTest::newRow("training without an address")
        << false << true << QString() << false
        << QStringList{"toolButtonCloudDisk", "toolButtonRecorder", "toolButtonMark"} << 210 << 102;
    QTest::newRow("neither") << false << false << ip << false
                             << QStringList{"toolButtonCloudDisk", "toolButtonRecorder", "toolButtonMark"} << 210
                             << 102;
    QTest::newRow("neither, recording") << false << false << ip << true
                                        << QStringList{"toolButtonCloudDisk", "toolButtonMark"} << 140 << 90;
    QTest::newRow("camera and training, recording")
        << true << true << ip << true
        << QStringList{"toolButtonCloudDisk", "toolButtonCamera", "toolButtonTraining", "toolButtonMark"} << 280 << 114;
}

void TestExpandBar::buttonSets()
{
    QFETCH(bool, camera);
    QFETCH(bool, training);
    QFETCH(QString, trainingIp);
    QFETCH(bool, recording);
    QFETCH(QStringList, shown);
    QFETCH(int, width);
    QFETCH(int, leftOffset);
    Globals::storeAppTraining(training);
    if (!trainingIp.isEmpty())
        QVERIFY(Globals::storeTrainingIP(trainingIp));
    m_bar->realCameraPresent = [camera] { return camera; };
    if (recording)
        m_bar->toolButtonRecorder->hide();
    QCOMPARE(m_bar->leftOffset, 126); // defined before the first opening
    m_bar->updateButtons();
    QStringList visible;
    for (TouchButton *b : m_bar->findChildren<TouchButton *>()) {
        if (!b->isHidden())
            visible << b->objectName();
    }
    QCOMPARE(visible, shown);
    QCOMPARE(m_bar->width(), width);
    QCOMPARE(m_bar->height(), 86);
    QCOMPARE(m_bar->fullWidth, width);
    QCOMPARE(m_bar->closeWidth, width);
    QCOMPARE(m_bar->openWidth, 0);
    QCOMPARE(m_bar->leftOffset, leftOffset);
}

void TestExpandBar::slideSteps_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("openWidth");
    QTest::newRow("right, 3 buttons") << int(ExpandBar::Show_right) << false << 21 << 200;
    QTest::newRow("right, 4 buttons") << int(ExpandBar::Show_right) << true << 28 << 270;
    QTest::newRow("left, 3 buttons") << int(ExpandBar::Show_left) << false << 21 << 200;
    QTest::newRow("left, 4 buttons") << int(ExpandBar::Show_left) << true << 28 << 270;
}

// Each step by hand, so that every geometry is seen.
void TestExpandBar::slideSteps()
{
    QFETCH(int, direction);
    QFETCH(bool, camera);
    QFETCH(int, steps);
    QFETCH(int, openWidth);
    m_bar->realCameraPresent = [camera] { return camera; };
    const int startX = 1000;
    m_bar->move(startX, 981);
    m_bar->resetX();
    m_bar->resetShowDirection(ExpandBar::Type_show_direction(direction));
    m_bar->onShowExpandBar();
    m_bar->slideTimer->stop();
    QVERIFY(m_bar->isExpanded);
    QList<QRect> seen;
    for (int i = 0; i < 100 && m_bar->openWidth < m_bar->fullWidth; ++i) {
        m_bar->onTimeout();
        seen << m_bar->geometry();
    }
    QCOMPARE(seen.size(), steps);
    for (int i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].y(), 981);
        if (i > 0) // a window is never narrower than one pixel
            QCOMPARE(seen[i].width(), 10 * i);
        if (direction == ExpandBar::Show_right)
            QCOMPARE(seen[i].x(), startX);
        else
            QCOMPARE(seen[i].x(), startX - 12 * (i + 1));
    }
    QCOMPARE(seen.last().width(), openWidth);
    QVERIFY(m_bar->isVisible());

    // Closing: the width shrinks by 10 a step; the left edge moves 2 px left (right) or 12 px
    // right (left); at the end the bar closes.
    m_bar->onShowExpandBar();
    m_bar->slideTimer->stop();
    QVERIFY(!m_bar->isExpanded);
    const int openX = m_bar->x();
    int closingSteps = 0;
    while (m_bar->isVisible() && closingSteps < 100) {
        m_bar->onTimeout();
        ++closingSteps;
        if (m_bar->isVisible()) {
            QCOMPARE(m_bar->width(), m_bar->fullWidth - 10 * (closingSteps - 1));
            QCOMPARE(m_bar->x(),
                     direction == ExpandBar::Show_right ? openX - 2 * closingSteps : openX + 12 * closingSteps);
        }
    }
    QCOMPARE(closingSteps, m_bar->fullWidth / 10);
    QVERIFY(!m_bar->isVisible());
}

void TestExpandBar::slideWithTheTimer()
{
    m_bar->move(300, 200);
    m_bar->resetX();
    m_bar->resetShowDirection(ExpandBar::Show_right);
    m_bar->onShowExpandBar();
    QVERIFY(m_bar->slideTimer->isActive());
    QCOMPARE(m_bar->slideTimer->interval(), 2);
    QVERIFY(waitUntil([&] { return !m_bar->slideTimer->isActive(); }, kWorkTimeoutMs));
    QCOMPARE(m_bar->geometry(), QRect(300, 200, 200, 86));
    m_bar->onShowExpandBar();
    QVERIFY(waitUntil([&] { return !m_bar->isVisible(); }, kWorkTimeoutMs));
    QVERIFY(!m_bar->slideTimer->isActive());
}

void TestExpandBar::toggleDuringSlideIsDropped()
{
    m_bar->move(300, 200);
    m_bar->resetX();
    m_bar->onShowExpandBar();
    m_bar->onTimeout();
    const int width = m_bar->openWidth;
    m_bar->onShowExpandBar(); // dropped: the opening goes on
    QVERIFY(m_bar->isExpanded);
    QCOMPARE(m_bar->openWidth, width);
    QVERIFY(waitUntil([&] { return !m_bar->slideTimer->isActive(); }, kWorkTimeoutMs));
    QVERIFY(m_bar->isVisible());
    QCOMPARE(m_bar->width(), 200);
}

void TestExpandBar::markClosesBeforeTheGrab()
{
    m_bar->move(300, 200);
    m_bar->resetX();
    m_bar->onShowExpandBar();
    QVERIFY(waitUntil([&] { return !m_bar->slideTimer->isActive(); }, kWorkTimeoutMs));
    QElapsedTimer t;
    t.start();
    m_bar->toolButtonMark->click();
    QVERIFY(!m_bar->isExpanded);
    QVERIFY(m_bar->isVisible());
    QVERIFY(waitUntil([&] { return !m_bar->isVisible(); }, kWorkTimeoutMs));
    QVERIFY2(t.elapsed() >= 370 && t.elapsed() < 400 + 150, QByteArray::number(t.elapsed()).constData());
}

QTEST_MAIN(TestExpandBar)
#include "test_expandbar.moc"
