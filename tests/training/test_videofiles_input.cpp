#include "AppResources.h"
#include "CustomCalendarWidget.h"
#include "DeviceSimulator.h"
#include "FileListBar.h"
#include "MediaFixture.h"
#include "NetworkAccess.h"
#include "PictureCheck.h"
#include "ReviewDemosRecord.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VLCRecordPlayer.h"
#include "VideoApi.h"
#include "VideoFileListItem.h"
#include "VideoFileListWidget.h"
#include "VideoFileView.h"
#include "ViewRecordBtnWidget.h"
#include "VlcWidgetVideo.h"
#include "VolumeWatcher.h"
#include "XWindowTree.h"

#include <QDate>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Taps and drags through the X server on the video files page and the recording list.
class TestVideoFilesInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tapFolderAndTile();
    void dragAndTapList();
    void calendarSelectedDay_data();
    void calendarSelectedDay();
    void copyTipClearOfToolBar_data();
    void copyTipClearOfToolBar();
    void damagedVideoIsTold_data();
    void damagedVideoIsTold();

private:
    // The device's recordings, written for the day a test function runs on: again once the day
    // has turned.
    void writeRecordings();
    static bool tap(QWidget *w, const QPoint &at);
    // The video files page over the whole screen, as the training window shows it, in the
    // language of catalogue, opened on today.
    void openFullPage(VideoFileView &page, QTranslator &translator, const QString &catalogue);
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
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

void TestVideoFilesInput::writeRecordings()
{
    m_today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QVERIFY(QDir(m_files.filePath(QStringLiteral("record"))).removeRecursively());
    const QString d = QStringLiteral("record/") + m_today + QStringLiteral("093000/");
    QVERIFY(writeFile(m_files.filePath(d + m_today + "_09_30_00_teacher.mp4"), "data"));
    QVERIFY(writeFile(m_files.filePath(d + m_today + "_09_45_00_teacher.mp4"), "data"));
    // Group one's recordings: one cut off at a third of its bytes (its index, at the front,
    // tells 9 s), one whole.
    const QString group = QStringLiteral("record/") + m_today + QStringLiteral("100000/") + m_today;
    QString out;
    const QString nine = m_files.filePath(QStringLiteral("nine.mp4"));
    QVERIFY2(MediaFixture::writeTestFile(nine, 9, &out, false), qPrintable(out));
    const QByteArray bytes = readFile(nine);
    QVERIFY(writeFile(m_files.filePath(group + "_10_00_00_student1.mp4"), bytes.left(bytes.size() / 3)));
    const QString whole = m_files.filePath(group + "_10_30_00_student1.mp4");
    QVERIFY2(MediaFixture::writeTestFile(whole, 3, &out, false), qPrintable(out));
}

void TestVideoFilesInput::init()
{
    waitAwayFromMidnight(120);
    if (m_today != QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
        writeRecordings();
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

void TestVideoFilesInput::openFullPage(VideoFileView &page, QTranslator &translator, const QString &catalogue)
{
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    Settings().setAppLanguage(catalogue.contains(QLatin1String("_EN")) ? QLocale::English : QLocale::Chinese);
    page.retranslateUI();
    page.setWindowFlags(Qt::FramelessWindowHint);
    page.setGeometry(QGuiApplication::primaryScreen()->geometry());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.start();
    QVERIFY(waitUntil([&] { return page.currentFilesPage() == 0; }, 5000));
}

void TestVideoFilesInput::calendarSelectedDay_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "en";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "cn";
}

// Days tapped through the X server: the selected day's disc stands whole inside its cell, beside
// numbers that stay readable, and leaves nothing behind when the selection moves on.
void TestVideoFilesInput::calendarSelectedDay()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    qApp->setStyleSheet(programStyleSheet());
    QTranslator translator;
    VideoFileView page;
    openFullPage(page, translator, catalogue);
    CustomCalendarWidget *calendar = page.calendar();
    auto *view = calendar->findChild<QTableView *>();
    QVERIFY(view);
    QWidget *grid = view->viewport();
    // Four neighbouring days of the third week, always of the month shown.
    QRect cells[4];
    for (int c = 0; c < 4; ++c)
        cells[c] = view->visualRect(view->model()->index(3, 1 + c));
    const QRect area(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    const QColor white(255, 255, 255);
    const QColor face(61, 61, 61);
    auto pick = [&](int c) {
        const int day = view->model()->index(3, 1 + c).data().toInt();
        const QDate date(calendar->yearShown(), calendar->monthShown(), day);
        QVERIFY(tap(grid, cells[c].center()));
        QVERIFY(waitUntil([&] { return calendar->selectedDate() == date; }, 3000));
        // The pointer out of the picture.
        QVERIFY(runXdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
        QTest::qWait(300);
    };
    // The edges of a cell, where no number reaches: no white there.
    auto edgesClear = [&](const QImage &shown, int c) {
        const QRect r = cells[c];
        return PictureCheck::colourShare(shown, QRect(r.left(), r.top(), 3, r.height()), white, 30) == 0 &&
               PictureCheck::colourShare(shown, QRect(r.right() - 2, r.top(), 3, r.height()), white, 30) == 0;
    };
    auto discWhole = [&](const QImage &shown, int c) {
        const QRect r = cells[c];
        QRect disc;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (PictureCheck::colourShare(shown, QRect(x, y, 1, 1), white, 10) > 0)
                    disc |= QRect(x, y, 1, 1);
        const int side = qMin(r.width(), r.height());
        return QStringLiteral("disc %1x%2 at %3,%4 in cell %5x%6 at %7,%8")
                   .arg(disc.width())
                   .arg(disc.height())
                   .arg(disc.x())
                   .arg(disc.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(r.x())
                   .arg(r.y()) +
               ((qAbs(disc.width() - disc.height()) <= 2 && disc.width() >= side - 3 && r.contains(disc))
                    ? QString()
                    : QStringLiteral(" (not whole)"));
    };
    auto numberShown = [&](const QImage &shown, int c) {
        const QRect middle = QRect(0, 0, 12, 8);
        return PictureCheck::colourShare(shown, QRect(cells[c].center() - middle.center(), middle.size()), face, 8) <
               0.9;
    };

    pick(1);
    QImage shown = x11grab(area, QStringLiteral("calendar_day_") + suffix);
    QVERIFY(!shown.isNull());
    QString disc = discWhole(shown, 1);
    QVERIFY2(!disc.endsWith(QLatin1String("(not whole)")), qPrintable(disc));
    QVERIFY(edgesClear(shown, 0));
    QVERIFY(edgesClear(shown, 2));
    QVERIFY(numberShown(shown, 0));
    QVERIFY(numberShown(shown, 2));

    pick(2);
    shown = x11grab(area, QStringLiteral("calendar_day_moved_") + suffix);
    QVERIFY(!shown.isNull());
    disc = discWhole(shown, 2);
    QVERIFY2(!disc.endsWith(QLatin1String("(not whole)")), qPrintable(disc));
    for (int c : {0, 1, 3})
        QVERIFY2(edgesClear(shown, c), qPrintable(QStringLiteral("cell %1").arg(c)));
    QVERIFY(numberShown(shown, 1));
    QVERIFY(numberShown(shown, 3));
    page.stop();
    QCoreApplication::removeTranslator(&translator);
    qApp->setStyleSheet(QString());
}

void TestVideoFilesInput::copyTipClearOfToolBar_data()
{
    calendarSelectedDay_data();
}

// Copy chosen on the tool bar by a real tap: the tip asking for the files stands clear of the
// tool bar, every pixel of its text on the screen, none cut by its own box.
void TestVideoFilesInput::copyTipClearOfToolBar()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    qApp->setStyleSheet(programStyleSheet());
    QTemporaryDir stick;
    VolumeWatcher::addTestVolume(stick.path(), qint64(1) << 33, QStringLiteral("STICK"));
    QTranslator translator;
    VideoFileView page;
    openFullPage(page, translator, catalogue);
    ViewRecordBtnWidget *bar = page.toolBar();
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    auto *copy = bar->findChild<QToolButton *>(QStringLiteral("toolButtonCopy"));
    QVERIFY(copy);
    QVERIFY(tap(copy, copy->rect().center()));
    QVERIFY(waitUntil([&] { return page.isSelecting(); }, 3000));
    auto *tip = page.findChild<QLabel *>(QStringLiteral("labelCopyTip"));
    QVERIFY(tip && tip->isVisible());
    QTest::qWait(300);

    // The pixels of the label's text on the page (where the page shows the ink colour with the
    // text and not without), and how many of them the screen shows.
    const QColor ink(216, 216, 216);
    const QRect inPage(tip->mapTo(&page, QPoint(0, 0)), tip->size());
    const QImage withText = page.grab(inPage).toImage();
    const QString text = tip->text();
    tip->setText(QString());
    const QImage withoutText = page.grab(inPage).toImage();
    tip->setText(text);
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
    QTest::qWait(300);
    const QRect onScreen(tip->mapToGlobal(QPoint(0, 0)), tip->size());
    const QRect area = onScreen.united(bar->geometry());
    const QImage shown = x11grab(area, QStringLiteral("copy_tip_") + suffix);
    QVERIFY(!shown.isNull());
    int inkPixels = 0;
    int shownPixels = 0;
    for (int y = 0; y < withText.height(); ++y) {
        for (int x = 0; x < withText.width(); ++x) {
            const QRect one(x, y, 1, 1);
            if (withText.pixel(x, y) == withoutText.pixel(x, y) ||
                PictureCheck::colourShare(withText, one, ink, 30) == 0)
                continue;
            ++inkPixels;
            if (PictureCheck::colourShare(shown, one.translated(onScreen.topLeft() - area.topLeft()), ink, 30) > 0)
                ++shownPixels;
        }
    }
    QVERIFY(inkPixels > 100);
    QVERIFY2(shownPixels >= inkPixels * 0.97, qPrintable(QStringLiteral("%1 of %2").arg(shownPixels).arg(inkPixels)));
    // The text itself fits its label.
    const QRect needed =
        tip->fontMetrics().boundingRect(tip->contentsRect(), int(tip->alignment()) | Qt::TextWordWrap, tip->text());
    QVERIFY2(tip->contentsRect().contains(needed), qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                                  .arg(needed.width())
                                                                  .arg(needed.height())
                                                                  .arg(tip->width())
                                                                  .arg(tip->height())));
    page.stop();
    VolumeWatcher::removeTestVolume(stick.path());
    QCoreApplication::removeTranslator(&translator);
    qApp->setStyleSheet(QString());
}

void TestVideoFilesInput::damagedVideoIsTold_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("told"); // empty: it ends with the replay button
    QTest::newRow("damaged, English") << ":/resources/languages/bk_EN.qm"
                                      << "10_00_00"
                                      << "This video is damaged: it cannot be played to its end.";
    QTest::newRow("damaged, Chinese") << ":/resources/languages/bk_CN.qm"
                                      << "10_00_00" << QString::fromUtf8("该视频文件已损坏，无法播放到结尾。");
    QTest::newRow("whole, English") << ":/resources/languages/bk_EN.qm"
                                    << "10_30_00" << QString();
}

// A recording tapped on the page plays in the play window: one that breaks off well before
// its length says it is damaged over the video, in the page's language, and shows no replay
// button as if it had ended; a whole one ends with the replay button.
void TestVideoFilesInput::damagedVideoIsTold()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, tile);
    QFETCH(QString, told);
    QTranslator translator;
    VideoFileView page;
    openFullPage(page, translator, catalogue);
    const auto folder = [&](const char *name) -> QToolButton * {
        for (QToolButton *b : page.findChildren<QToolButton *>(QStringLiteral("toolButtonTrainingUI4")))
            if (b->text() == QCoreApplication::translate("VideoFileView", name) && b->isVisible())
                return b;
        return nullptr;
    };
    QToolButton *practice = folder("分组实操");
    QVERIFY(practice);
    QVERIFY(tap(practice, practice->rect().center()));
    QVERIFY(waitUntil([&] { return folder("学生分组1") != nullptr; }, 3000));
    QVERIFY(tap(folder("学生分组1"), folder("学生分组1")->rect().center()));
    QVERIFY(waitUntil([&] { return page.fileTiles().size() == 2 && page.fileTiles().at(1)->isVisible(); }, 3000));
    QToolButton *file = nullptr;
    for (QToolButton *t : page.fileTiles())
        if (t->text().contains(tile))
            file = t;
    QVERIFY(file);
    QVERIFY(tap(file, file->rect().center()));
    QVERIFY(waitUntil([&] { return page.playWindow()->isVisible(); }, 3000));
    VLCRecordPlayer *player = page.playWindow()->player();
    if (told.isEmpty()) {
        QVERIFY(waitUntil([&] { return player->isEnded(); }, 15000));
        QVERIFY(QTest::qWaitForWindowExposed(player->replayWindow()));
        QVERIFY(!player->messageLabel()->isVisible());
    } else {
        QVERIFY(waitUntil([&] { return player->messageLabel()->isVisible(); }, 15000));
        QCOMPARE(player->messageLabel()->text(), told);
        QVERIFY(!player->isEnded());
        QVERIFY(!player->replayWindow()->isVisible());
        QVERIFY(player->videoWidget()->geometry().contains(player->messageLabel()->geometry()));
    }
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
    QTest::qWait(300);
    QVERIFY(!x11grab(QRect(player->mapToGlobal(QPoint(0, 0)), player->size()),
                     QStringLiteral("play_window_") +
                         QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("_")))
                 .isNull());
    page.stop();
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestVideoFilesInput)
#include "test_videofiles_input.moc"
