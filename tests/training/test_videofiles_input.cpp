#include "AppResources.h"
#include "DeviceSimulator.h"
#include "FileListBar.h"
#include "NetworkAccess.h"
#include "ReviewDemosRecord.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VLCRecordPlayer.h"
#include "VideoApi.h"
#include "VideoFileListItem.h"
#include "VideoFileListWidget.h"
#include "VideoFileView.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Taps and drags through the X server on the video files page and the recording list.
class TestVideoFilesInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tapFolderAndTile();
    void dragAndTapList();

private:
    static bool tap(QWidget *w, const QPoint &at);
    QString m_today;
    QTemporaryDir m_files;
    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<DeviceSimulator> m_device;
};

void TestVideoFilesInput::initTestCase()
{
    AppResources::initResources();
    m_app.reset(new TestAppDir);
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    m_today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString d = QStringLiteral("record/") + m_today + QStringLiteral("093000/");
    QVERIFY(writeFile(m_files.filePath(d + m_today + "_09_30_00_teacher.mp4"), "data"));
    QVERIFY(writeFile(m_files.filePath(d + m_today + "_09_45_00_teacher.mp4"), "data"));
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

bool TestVideoFilesInput::tap(QWidget *w, const QPoint &at)
{
    const QPoint p = w->mapToGlobal(at);
    return runXdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

void TestVideoFilesInput::tapFolderAndTile()
{
    VideoFileView page;
    page.setGeometry(0, 0, 1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.start();
    QCOMPARE(page.currentFilesPage(), 0);
    QToolButton *demos = nullptr;
    for (QToolButton *b : page.findChildren<QToolButton *>(QStringLiteral("toolButtonTrainingUI4")))
        if (b->text() == QStringLiteral("示范教学"))
            demos = b;
    QVERIFY(demos);
    QVERIFY(tap(demos, demos->rect().center()));
    QVERIFY(waitUntil([&] { return page.fileTiles().size() == 2; }, 3000));
    QToolButton *tile = page.fileTiles().at(1);
    QVERIFY(waitUntil([&] { return tile->isVisible(); }, 2000));
    QVERIFY(tap(tile, tile->rect().center()));
    QVERIFY(waitUntil([&] { return page.playWindow()->isVisible(); }, 3000));
    QCOMPARE(page.playWindow()->player()->url(),
             VideoApi::recordFileUrl("record", m_today + "093000", m_today + "_09_45_00_teacher.mp4"));
    page.stop();
}

void TestVideoFilesInput::dragAndTapList()
{
    VideoFileListWidget list;
    list.setGeometry(0, 0, 320, 300);
    QList<VideoFileItemInfo> records;
    for (int i = 0; i < 20; ++i) {
        VideoFileItemInfo r;
        r.name = QStringLiteral("20200315_10_%1_00_teacher.mp4").arg(i, 2, 10, QLatin1Char('0'));
        records << r;
    }
    list.fill(records);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy play(&list, &VideoFileListWidget::startPlayRecord);
    QScrollBar *bar = list.scrollArea()->verticalScrollBar();
    QSignalSpy moving(list.scrollArea(), &FileListBar::sig_moving);
    QSignalSpy released(list.scrollArea(), &FileListBar::sig_release);
    // A finger drag of 50 pixels up scrolls by 50 and plays nothing.
    const QPoint from = list.items().at(1)->mapToGlobal(QPoint(100, 40));
    const QString x = QString::number(from.x());
    QVERIFY(runXdotool({"mousemove",
                        x,
                        QString::number(from.y()),
                        "sleep",
                        "0.1",
                        "mousedown",
                        "1",
                        "sleep",
                        "0.1",
                        "mousemove",
                        x,
                        QString::number(from.y() - 25),
                        "sleep",
                        "0.1",
                        "mousemove",
                        x,
                        QString::number(from.y() - 50),
                        "sleep",
                        "0.1",
                        "mouseup",
                        "1"}));
    QVERIFY(waitUntil([&] { return released.count() == 1; }, 2000));
    QVERIFY(moving.count() > 0);
    QCOMPARE(bar->value(), 50);
    QTest::qWait(200);
    QCOMPARE(play.count(), 0);
    // A tap plays the tile under the finger.
    VideoFileListItem *item = list.items().at(2);
    QVERIFY(tap(item, QPoint(100, 40)));
    QVERIFY(waitUntil([&] { return play.count() == 1; }, 2000));
    QCOMPARE(play.at(0).at(1).toString(), QStringLiteral("10:02:00.mp4"));
    QVERIFY(item->isSelected());
}

QTEST_MAIN(TestVideoFilesInput)
#include "test_videofiles_input.moc"
