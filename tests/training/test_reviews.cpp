#include "AppResources.h"
#include "DeviceSimulator.h"
#include "FileListBar.h"
#include "NetworkAccess.h"
#include "ReviewDemosRecord.h"
#include "ReviewGroupingRecord.h"
#include "PictureCheck.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VLCRecordPlayer.h"
#include "VideoApi.h"
#include "VideoFileListItem.h"
#include "VideoFileListWidget.h"
#include "ViewRecordBtnWidget.h"
#include "VlcMediaPlayer.h"

#include <QDate>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The two review pages and their list column against the device stand-in.
class TestReviews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void teachingReview();
    void otherDeviceDate();
    void failedRefreshKeepsList();
    void failedRefreshTellsWhy_data();
    void failedRefreshTellsWhy();
    void practiceReview();
    void practiceRefreshWhileLeaving();
    void playerControlsOnTheirFace_data();
    void playerControlsOnTheirFace();
    void practiceChannelTexts_data();
    void practiceChannelTexts();
    void playWindowQuit();
    void listTiles();
    void dragScrolls();
    void screenshots();

private:
    // The device's recordings, written for the day a test function runs on: again once the day
    // has turned.
    void writeRecordings();
    static QStringList names(const VideoFileListWidget *list);
    QString m_today;
    QTemporaryDir m_files;
    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<DeviceSimulator> m_device;
};

void TestReviews::initTestCase()
{
    AppResources::initResources();
    m_app.reset(new TestAppDir);
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

void TestReviews::writeRecordings()
{
    m_today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QVERIFY(QDir(m_files.filePath(QStringLiteral("record"))).removeRecursively());
    const QString d1 = QStringLiteral("record/") + m_today + QStringLiteral("093000/");
    const QString d2 = QStringLiteral("record/") + m_today + QStringLiteral("101500/");
    for (const QString &f : {d1 + m_today + "_09_30_00_teacher.mp4", d1 + m_today + "_09_30_00_teacher_full.mp4",
                             d1 + m_today + "_09_30_00_student1.mp4", d1 + m_today + "_09_30_00_student_full.mp4",
                             d1 + m_today + "_09_30_00_student2.mp4", d1 + "20200101_09_30_00_teacher.mp4",
                             d2 + m_today + "_10_15_00_teacher.mp4", d2 + m_today + "_10_15_00_student2_x.mp4"})
        QVERIFY(writeFile(m_files.filePath(f), "data"));
}

void TestReviews::init()
{
    waitAwayFromMidnight();
    if (m_today != QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
        writeRecordings();
    QVERIFY(m_device->reset());
    m_device->state(QJsonObject{{QStringLiteral("clock"), QString()}});
}

QStringList TestReviews::names(const VideoFileListWidget *list)
{
    QStringList out;
    for (VideoFileListItem *item : list->items())
        out << item->itemInfo().name + QLatin1Char('/') + item->itemInfo().category;
    return out;
}

void TestReviews::teachingReview()
{
    ReviewDemosRecord page;
    page.resize(1280, 720);
    page.show();
    page.refresh();
    VideoFileListWidget *list = page.fileList();
    // Only the day's teacher recordings; the full view and another day are left out.
    QCOMPARE(names(list), QStringList({m_today + "_09_30_00_teacher.mp4/sf", m_today + "_10_15_00_teacher.mp4/sf"}));
    QCOMPARE(list->title(), QStringLiteral("Review"));
    QCOMPARE(list->time(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(list->items().at(0)->fileName(), QStringLiteral("09:30:00.mp4"));
    // The first one plays; "next" moves on, and at the end nothing happens.
    QVERIFY(list->items().at(0)->isSelected());
    QCOMPARE(page.player()->url(), list->items().at(0)->playUrl());
    QCOMPARE(page.player()->url(),
             VideoApi::recordFileUrl("record", m_today + "093000", m_today + "_09_30_00_teacher.mp4"));
    emit page.player()->sig_nextVideo();
    QVERIFY(list->items().at(1)->isSelected());
    QVERIFY(!list->items().at(0)->isSelected());
    QCOMPARE(page.player()->url(), list->items().at(1)->playUrl());
    emit page.player()->sig_nextVideo();
    QVERIFY(list->items().at(1)->isSelected());
    QCOMPARE(page.player()->url(), list->items().at(1)->playUrl());
    page.stop();
}

void TestReviews::otherDeviceDate()
{
    // The device's date picks the files of the computer's day listing.
    m_device->state(QJsonObject{{QStringLiteral("clock"), QStringLiteral("20200101120000")}});
    ReviewDemosRecord page;
    page.show();
    page.refresh();
    QCOMPARE(names(page.fileList()), QStringList{QStringLiteral("20200101_09_30_00_teacher.mp4/sf")});
    m_device->state(QJsonObject{{QStringLiteral("clock"), QStringLiteral("20190101120000")}});
    page.refresh();
    QVERIFY(page.fileList()->items().isEmpty());
    QCOMPARE(page.fileList()->time(), QStringLiteral("2019-01-01"));
    auto *hint = page.fileList()->findChild<QToolButton *>(QStringLiteral("contentBtn"));
    QVERIFY(hint && hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("There is no file at present"));
}

void TestReviews::failedRefreshKeepsList()
{
    ReviewDemosRecord page;
    page.show();
    page.refresh();
    QCOMPARE(page.fileList()->items().size(), 2);
    QVERIFY(m_device->control().setFault(
        QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                    {QStringLiteral("delayMs"), 6000},
                    {QStringLiteral("path"), QStringLiteral("/action/SetFileListTopic")}}));
    page.refresh();
    QCOMPARE(page.fileList()->items().size(), 2);
    QCOMPARE(page.player()->messageLabel()->text(),
             QStringLiteral("Request timeout, please check network connection or IP Settings"));
}

void TestReviews::failedRefreshTellsWhy_data()
{
    QTest::addColumn<bool>("practice");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("text");
    const QString network = QStringLiteral("Network error, please check network connection or IP Settings");
    const QJsonObject status{{QStringLiteral("mode"), QStringLiteral("status")}, {QStringLiteral("status"), 500}};
    const QJsonObject cut{{QStringLiteral("mode"), QStringLiteral("cut")}};
    const QJsonObject empty{{QStringLiteral("mode"), QStringLiteral("empty")}};
    for (bool practice : {false, true}) {
        const char *page = practice ? "practice" : "teaching";
        QTest::addRow("%s review, HTTP error status", page) << practice << status << network;
        QTest::addRow("%s review, connection cut", page) << practice << cut << network;
        QTest::addRow("%s review, empty answer", page)
            << practice << empty << QStringLiteral("Server exception, please check device");
    }
}

// A refresh that fails shows on the player why, also when the request ended without an answer.
void TestReviews::failedRefreshTellsWhy()
{
    QFETCH(bool, practice);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, text);
    fault.insert(QStringLiteral("path"), QStringLiteral("/action/SetFileListTopic"));
    QVERIFY(m_device->control().setFault(fault));
    std::unique_ptr<QWidget> page;
    VLCRecordPlayer *player = nullptr;
    if (practice) {
        auto *p = new ReviewGroupingRecord;
        page.reset(p);
        page->show();
        p->refresh();
        player = p->player();
    } else {
        auto *p = new ReviewDemosRecord;
        page.reset(p);
        page->show();
        p->refresh();
        player = p->player();
    }
    QCOMPARE(player->messageLabel()->text(), text);
    QVERIFY(player->messageLabel()->isVisible());
}

void TestReviews::practiceReview()
{
    ReviewGroupingRecord page;
    page.resize(1280, 720);
    page.show();
    QToolButton *group2 = nullptr;
    QToolButton *group3 = nullptr;
    for (QToolButton *b : page.findChildren<QToolButton *>()) {
        if (b->text() == QStringLiteral("学生分组2"))
            group2 = b;
        if (b->text() == QStringLiteral("学生分组3"))
            group3 = b;
    }
    QVERIFY(group2 && group3);
    QVERIFY(group3->isHidden());
    page.refresh();
    QCOMPARE(names(page.fileList()),
             QStringList({m_today + "_09_30_00_teacher.mp4/teacher", m_today + "_10_15_00_teacher.mp4/teacher"}));
    QCOMPARE(page.fileList()->title(), QStringLiteral("Examine"));
    // Group 2 takes every name with "student2".
    group2->click();
    QCOMPARE(names(page.fileList()),
             QStringList({m_today + "_09_30_00_student2.mp4/student2", m_today + "_10_15_00_student2_x.mp4/student2"}));
    QCOMPARE(page.player()->url(), page.fileList()->items().at(0)->playUrl());
    // A refresh lists the teacher again and leaves the group button checked.
    page.refresh();
    QCOMPARE(page.fileList()->items().size(), 2);
    QCOMPARE(page.fileItems().at(0).category, QStringLiteral("teacher"));
    QVERIFY(group2->isChecked());
    QSignalSpy closed(&page, &ReviewGroupingRecord::closeView);
    QVERIFY(page.stop());
    QCOMPARE(closed.count(), 1);
}

// A practice refresh still waiting for the device when the teacher leaves plays nothing on
// the hidden page; a reopening during a refresh lists each recording once.
void TestReviews::practiceRefreshWhileLeaving()
{
    const QString listing = QStringLiteral("/action/SetFileListTopic?cmd=getFiles&userName=tavok&password=tavok&"
                                           "fingerId=123 {\"Key\":\"%1\",\"PageIndex\":\"1\",\"PageSize\":\"20\"}")
                                .arg(m_today);
    auto delayNextListing = [&] {
        return m_device->control().setFault(
            QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                        {QStringLiteral("path"), QStringLiteral("/action/SetFileListTopic")},
                        {QStringLiteral("delayMs"), 1500},
                        {QStringLiteral("count"), 1}});
    };
    ReviewGroupingRecord page;
    page.resize(1280, 720);
    page.show();
    QVERIFY(delayNextListing());
    bool left = false;
    m_device->whenReceived(listing, this, [&] {
        QVERIFY(page.stop());
        left = true;
    });
    page.refresh();
    QVERIFY(left);
    QVERIFY(page.fileList()->items().isEmpty());
    QVERIFY(page.player()->url().isEmpty());
    QVERIFY(!page.player()->mediaPlayer() || page.player()->mediaPlayer()->state() != Vlc::Playing);

    QVERIFY(m_device->reset());
    QVERIFY(delayNextListing());
    bool reopened = false;
    m_device->whenReceived(listing, this, [&] {
        page.stop();
        page.showToolBar();
        page.refresh();
        reopened = true;
    });
    page.refresh();
    QVERIFY(reopened);
    QCOMPARE(names(page.fileList()),
             QStringList({m_today + "_09_30_00_teacher.mp4/teacher", m_today + "_10_15_00_teacher.mp4/teacher"}));
    QCOMPARE(page.player()->url(), page.fileList()->items().at(0)->playUrl());
    page.stop();
}

void TestReviews::playerControlsOnTheirFace_data()
{
    QTest::addColumn<bool>("practice");
    QTest::newRow("teaching review") << false;
    QTest::newRow("practice review") << true;
}

// The player's control bar on a review page: its buttons show their white pictures on the bar's
// dark face, its time in white.
void TestReviews::playerControlsOnTheirFace()
{
    QFETCH(bool, practice);
    qApp->setStyleSheet(programStyleSheet());
    std::unique_ptr<QWidget> page(practice ? static_cast<QWidget *>(new ReviewGroupingRecord)
                                           : static_cast<QWidget *>(new ReviewDemosRecord));
    page->resize(1280, 720);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QWidget *controls = page->findChild<QWidget *>(QStringLiteral("widgetCtrl"));
    QVERIFY(controls);
    const QImage bar = controls->grab().toImage();
    const QColor face(0x1F, 0x23, 0x29);
    const QList<QToolButton *> buttons = controls->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 4);
    for (QToolButton *b : buttons) {
        const QRect r(b->mapTo(controls, QPoint(0, 0)), b->size());
        for (const QPoint &corner : {r.topLeft() + QPoint(1, 1), r.bottomRight() - QPoint(1, 1)})
            QVERIFY2(PictureCheck::colourShare(bar, QRect(corner, QSize(1, 1)), face, 12) == 1,
                     qPrintable(b->objectName() + QStringLiteral(": ") + bar.pixelColor(corner).name()));
    }
    auto *time = controls->findChild<QLabel *>(QStringLiteral("label_playTime"));
    QVERIFY(time);
    const QRect timeArea(time->mapTo(controls, QPoint(0, 0)), time->size());
    QVERIFY(PictureCheck::colourShare(bar, timeArea, QColor(255, 255, 255), 40) > 0.02);
    qApp->setStyleSheet(QString());
}

void TestReviews::practiceChannelTexts_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << QStringList{"Teacher", "Student Group 1", "Student Group 2"};
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << QStringList{QString::fromUtf8("教师"), QString::fromUtf8("学生分组1"),
                                            QString::fromUtf8("学生分组2")};
}

// The channel buttons of the practice review (100 x 50, 14 px text) show their whole texts.
void TestReviews::practiceChannelTexts()
{
    QFETCH(QString, catalogue);
    QFETCH(QStringList, texts);
    qApp->setStyleSheet(programStyleSheet());
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    ReviewGroupingRecord page;
    page.retranslateUI();
    page.resize(1280, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QStringList shown;
    for (QToolButton *b : page.findChildren<QToolButton *>(QStringLiteral("toolButtonTrainingUI3"))) {
        if (!b->isVisible())
            continue;
        QCOMPARE(b->size(), QSize(100, 50));
        shown << b->text().simplified();
        const QRect ink = PictureCheck::textInk(b);
        QVERIFY2(b->rect().adjusted(2, 2, -2, -2).contains(ink),
                 qPrintable(QStringLiteral("%1: text at %2,%3 %4x%5")
                                .arg(b->text())
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
    }
    QCOMPARE(shown, texts);
    QWidget *row = page.findChild<QWidget *>(QStringLiteral("widget"));
    QVERIFY(keepScreenshot(row, QStringLiteral("review_practice_channels_") + catalogue.mid(catalogue.size() - 5, 2)));
    QCoreApplication::removeTranslator(&translator);
    qApp->setStyleSheet(QString());
}

void TestReviews::playWindowQuit()
{
    ReviewDemosRecord window(true, nullptr);
    QSignalSpy closed(&window, &ReviewDemosRecord::closeView);
    const QString url = VideoApi::recordFileUrl("record", m_today + "093000", m_today + "_09_30_00_teacher.mp4");
    window.resize(800, 450);
    window.playRecord(url, QStringLiteral("SF"));
    window.show();
    QVERIFY(!window.fileList()->isVisible());
    QCOMPARE(window.player()->url(), url);
    emit window.toolBar()->quitTraining();
    QVERIFY(!window.isVisible());
    QCOMPARE(closed.count(), 0);
}

void TestReviews::listTiles()
{
    QCOMPARE(VideoFileListItem::tileText(QStringLiteral("20200315_10_30_25_teacher.mp4")),
             QStringLiteral("10:30:25.mp4"));
    QCOMPARE(VideoFileListItem::tileText(QStringLiteral("short")), QStringLiteral("::.mp4"));

    VideoFileListWidget list;
    list.resize(320, 400);
    list.show();
    QSignalSpy play(&list, &VideoFileListWidget::startPlayRecord);
    QList<VideoFileItemInfo> records;
    for (const char *t : {"10_00_00", "11_00_00", "12_00_00"}) {
        VideoFileItemInfo i;
        i.root = QStringLiteral("record");
        i.dir = QStringLiteral("d");
        i.name = QStringLiteral("20200315_") + QLatin1String(t) + QStringLiteral("_teacher.mp4");
        records << i;
    }
    list.fill(records);
    QCOMPARE(play.count(), 1);
    VideoFileListItem *second = list.items().at(1);
    // A tap plays; a tap that moved or a right click does not.
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(play.count(), 2);
    QCOMPARE(play.last().at(1).toString(), QStringLiteral("11:00:00.mp4"));
    QVERIFY(second->isSelected() && !list.items().at(0)->isSelected());
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(play.count(), 3);
    QVERIFY(second->isSelected());
    QTest::mouseClick(list.items().at(2), Qt::RightButton);
    QCOMPARE(play.count(), 3);
    QTest::mousePress(list.items().at(2), Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.items().at(2), &move);
    QTest::mouseRelease(list.items().at(2), Qt::LeftButton);
    QCOMPARE(play.count(), 3);
    // Empty: the hint; filled again: no hint.
    list.fill({});
    auto *hint = list.findChild<QToolButton *>(QStringLiteral("contentBtn"));
    QVERIFY(hint && hint->isVisible() && list.items().isEmpty());
    list.fill(records);
    QVERIFY(hint->isHidden());
}

void TestReviews::dragScrolls()
{
    VideoFileListWidget list;
    list.resize(320, 300);
    QList<VideoFileItemInfo> records;
    for (int i = 0; i < 20; ++i) {
        VideoFileItemInfo r;
        r.name = QStringLiteral("20200315_10_%1_00_teacher.mp4").arg(i, 2, 10, QLatin1Char('0'));
        records << r;
    }
    list.fill(records);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QScrollBar *bar = list.scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    QWidget *tile = list.items().at(1);
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &move);
    QCOMPARE(bar->value(), 50);
    QTest::mouseRelease(tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QWheelEvent wheel(QPointF(50, 50), list.scrollArea()->mapToGlobal(QPoint(50, 50)), QPoint(0, -120), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.scrollArea()->viewport(), &wheel);
    QCOMPARE(bar->value(), 50);
}

void TestReviews::screenshots()
{
    qApp->setStyleSheet(programStyleSheet());
    {
        ReviewDemosRecord page;
        page.resize(1280, 720);
        page.show();
        page.refresh();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(300);
        QVERIFY(keepScreenshot(&page, QStringLiteral("review_teaching")));
        page.stop();
    }
    {
        ReviewGroupingRecord page;
        page.resize(1280, 720);
        page.show();
        page.refresh();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(300);
        QVERIFY(keepScreenshot(&page, QStringLiteral("review_practice")));
        page.stop();
    }
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(TestReviews)
#include "test_reviews.moc"
