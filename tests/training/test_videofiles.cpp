#include "AppResources.h"
#include "CheckUDisk.h"
#include "CustomCalendarWidget.h"
#include "DeviceCommandLine.h"
#include "DeviceSimulator.h"
#include "DownLoadFileProcessView.h"
#include "MessageBoxAnswerer.h"
#include "NetworkAccess.h"
#include "ReviewDemosRecord.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UDiskCopier.h"
#include "UDiskInfoView.h"
#include "VLCRecordPlayer.h"
#include "VideoApi.h"
#include "VideoFileView.h"
#include "ViewRecordBtnWidget.h"
#include "VolumeWatcher.h"

#include <QComboBox>
#include <QDate>
#include <QDirIterator>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The video files page: calendar marks, browsing a day, the stick chooser and the copy
// selection, against the device stand-in and folders named as sticks.
class TestVideoFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void calendarMarks();
    void calendarNavigation();
    void browseDay();
    void practiceFolders();
    void playTile();
    void unreachableOnOpen();
    void dayPickedWhileAnotherLoads();
    void reopenedDuringFirstLoad();
    void scaledToScreen();
    void stickWatch();
    void stickChooser();
    void stickGone_data();
    void stickGone();
    void copyRefusals();
    void copyFolders();
    void screenshots_data();
    void screenshots();

private:
    // The device's recordings, written for the day a test function runs on: again once the day
    // has turned.
    void writeRecordings();
    QStringList tileTexts(const VideoFileView &page) const;
    static QToolButton *hint(const VideoFileView &page);
    static QStringList filesUnder(const QString &folder);
    // The listing request of a day (or month) as the device receives it.
    static QString listing(const QString &key);
    // The next listing request answers after 1.5 s.
    bool delayNextListing() const;

    QString m_today;
    QTemporaryDir m_files;
    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<DeviceSimulator> m_device;
    QList<QString> m_sticks;
    // The mount table the page reads: the test's own, empty unless a test mounts in it.
    QTemporaryDir m_mounts;
    QString m_table;
};

// Paints single calendar cells for the colour checks.
class CellProbe : public CustomCalendarWidget
{
public:
    QImage cell(const QDate &date) const
    {
        QImage image(60, 40, QImage::Format_RGB32);
        QPainter p(&image);
        paintCell(&p, image.rect(), date);
        return image;
    }
    QColor numberColour(const QDate &date) const
    {
        const QImage image = cell(date);
        // The number's colour: the pixel farthest from the cell's background.
        QColor best(61, 61, 61);
        int bestDistance = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int d = qAbs(c.red() - 61) + qAbs(c.green() - 61) + qAbs(c.blue() - 61);
                if (d > bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
        return best;
    }
};

void TestVideoFiles::initTestCase()
{
    AppResources::initResources();
    m_app.reset(new TestAppDir);
    m_table = m_mounts.filePath(QStringLiteral("mounts"));
    QVERIFY(writeFile(m_table, QByteArray()));
    VolumeWatcher::setMountTable(m_table);
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_files.path()), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
    Settings().setAppStudents(true);
}

void TestVideoFiles::writeRecordings()
{
    m_today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QVERIFY(QDir(m_files.filePath(QStringLiteral("record"))).removeRecursively());
    const QString d1 = QStringLiteral("record/") + m_today + QStringLiteral("093000/");
    const QString d2 = QStringLiteral("record/") + m_today + QStringLiteral("101500/");
    const QStringList files{d1 + m_today + "_09_30_00_teacher.mp4", d1 + m_today + "_09_30_00_teacher_full.mp4",
                            d1 + m_today + "_09_30_00_student1.mp4", d1 + m_today + "_09_30_00_student2.mp4",
                            d2 + m_today + "_10_15_00_teacher.mp4",
                            // Only student recordings on this day.
                            "record/20200316080000/20200316_08_00_00_student1.mp4",
                            // A teacher file named after another day than its folder.
                            "record/20200317080000/20200318_08_00_00_teacher.mp4",
                            "record/20200315080000/20200315_08_00_00_teacher.mp4"};
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(writeFile(m_files.filePath(files.at(i)), QByteArray(1000 * (i + 1), char('a' + i))));
}

void TestVideoFiles::init()
{
    waitAwayFromMidnight();
    if (m_today != QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
        writeRecordings();
    QVERIFY(m_device->reset());
}

void TestVideoFiles::cleanup()
{
    for (const QString &s : qAsConst(m_sticks))
        VolumeWatcher::removeTestVolume(s);
    m_sticks.clear();
}

QStringList TestVideoFiles::tileTexts(const VideoFileView &page) const
{
    QStringList out;
    for (QToolButton *t : page.fileTiles())
        out << t->text();
    return out;
}

QToolButton *TestVideoFiles::hint(const VideoFileView &page)
{
    return page.findChild<QToolButton *>(QStringLiteral("contentBtn"));
}

QString TestVideoFiles::listing(const QString &key)
{
    return QStringLiteral("/action/SetFileListTopic?cmd=getFiles&userName=tavok&password=tavok&fingerId=123 "
                          "{\"Key\":\"%1\",\"PageIndex\":\"1\",\"PageSize\":\"20\"}")
        .arg(key);
}

bool TestVideoFiles::delayNextListing() const
{
    return m_device->control().setFault(
        QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                    {QStringLiteral("path"), QStringLiteral("/action/SetFileListTopic")},
                    {QStringLiteral("delayMs"), 1500},
                    {QStringLiteral("count"), 1}});
}

QStringList TestVideoFiles::filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

void TestVideoFiles::calendarMarks()
{
    CellProbe calendar;
    // Building the calendar asks the device nothing.
    QVERIFY(m_device->control().requestLog().isEmpty());
    calendar.loadRecordDays(QDate(2020, 3, 1));
    QCOMPARE(calendar.recordDays(), QStringList({"2020-03-15", "2020-03-16", "2020-03-17"}));
    QCOMPARE(m_device->control().requestLog().size(), 3);
    QCOMPARE(calendar.numberColour(QDate(2020, 3, 15)), QColor(119, 202, 247));
    QCOMPARE(calendar.numberColour(QDate(2020, 3, 14)), QColor(255, 255, 255));
    QCOMPARE(calendar.numberColour(QDate::currentDate().addDays(1)), QColor(127, 127, 127));
    calendar.setSelectedDate(QDate(2020, 3, 15));
    QCOMPARE(calendar.numberColour(QDate(2020, 3, 14)), QColor(255, 255, 255));
    // The selected day: a white disc behind a dark number, the cell's corners as before.
    const QImage selected = calendar.cell(QDate(2020, 3, 15));
    QCOMPARE(selected.pixelColor(1, 1), QColor(61, 61, 61));
    QCOMPARE(selected.pixelColor(30, 2), QColor(255, 255, 255));
    QCOMPARE(selected.pixelColor(13, 20), QColor(255, 255, 255));
    int dark = 0;
    for (int y = 8; y < 32; ++y)
        for (int x = 18; x < 42; ++x)
            dark += qGray(selected.pixel(x, y)) < 100;
    QVERIFY2(dark > 10, qPrintable(QString::number(dark)));

    // Any of the three listings failing keeps the marks.
    QVERIFY(m_device->control().setFault(
        QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")},
                    {QStringLiteral("status"), 500},
                    {QStringLiteral("count"), 1},
                    {QStringLiteral("after"), 2},
                    {QStringLiteral("path"), QStringLiteral("/action/SetFileListTopic")}}));
    calendar.loadRecordDays(QDate(2020, 6, 1));
    QCOMPARE(calendar.recordDays().size(), 3);
}

void TestVideoFiles::calendarNavigation()
{
    CustomCalendarWidget calendar;
    calendar.setCurrentPage(2020, 4);
    QCOMPARE(calendar.recordDays().size(), 3); // March listed as the month before
    QCOMPARE(calendar.dateLabel()->text(), QStringLiteral("2020 - 4"));
    // ">" clears the marks; with the device failing they do not come back.
    QVERIFY(m_device->control().setFault(
        QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")},
                    {QStringLiteral("status"), 500},
                    {QStringLiteral("path"), QStringLiteral("/action/SetFileListTopic")}}));
    calendar.nextButton()->click();
    QCOMPARE(calendar.dateLabel()->text(), QStringLiteral("2020 - 5"));
    QVERIFY(calendar.recordDays().isEmpty());
    // The date line selects today and reports it.
    QSignalSpy clicked(&calendar, &QCalendarWidget::clicked);
    calendar.show();
    QTest::mouseClick(calendar.curDateLabel(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toDate(), QDate::currentDate());
    QCOMPARE(calendar.selectedDate(), QDate::currentDate());
}

void TestVideoFiles::browseDay()
{
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    page.start();
    QCOMPARE(page.currentFilesPage(), 0);
    QVERIFY(page.calendar()->recordDays().contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    page.onClickedSFJXBtn();
    QCOMPARE(page.currentFilesPage(), 2);
    QCOMPARE(tileTexts(page), QStringList({"SF" + m_today + "_09_30_00.mp4", "SF" + m_today + "_10_15_00.mp4"}));
    QCOMPARE(page.fileTiles().at(0)->toolTip(), m_today + "_09_30_00_teacher.mp4");
    // A day of student recordings only, and a day whose teacher file is named after another day.
    for (const QDate &day : {QDate(2020, 3, 16), QDate(2020, 3, 17), QDate(2020, 2, 1)}) {
        page.onClickedDateChange(day);
        QCOMPARE(page.currentFilesPage(), 2);
        QVERIFY(page.fileTiles().isEmpty());
        QVERIFY(hint(page) && hint(page)->isVisible());
        QCOMPARE(hint(page)->text(), QStringLiteral("There is no file at present"));
    }
    // A day with a teacher recording: its folders, and no hint over them; its tiles hide the hint.
    page.onClickedDateChange(QDate(2020, 3, 15));
    QCOMPARE(page.currentFilesPage(), 0);
    QVERIFY(!hint(page)->isVisible());
    page.onClickedSFJXBtn();
    QCOMPARE(tileTexts(page), QStringList{QStringLiteral("SF20200315_08_00_00.mp4")});
    QVERIFY(hint(page)->isHidden());
    // The device unreachable: a picked day shows the hint.
    QVERIFY(m_device->control().setFault(
        QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")}, {QStringLiteral("status"), 500}}));
    page.onClickedDateChange(QDate(2020, 3, 15));
    QCOMPARE(page.currentFilesPage(), 2);
    QVERIFY(hint(page)->isVisible());
    page.stop();
}

void TestVideoFiles::practiceFolders()
{
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    page.start();
    page.onClickedFZSCBtn();
    QCOMPARE(page.currentFilesPage(), 1);
    page.onClickedTeacherBtn();
    QCOMPARE(tileTexts(page), QStringList({"T" + m_today + "_09_30_00.mp4", "T" + m_today + "_10_15_00.mp4"}));
    page.onClickedFZSCBtn();
    page.onClickedStudentGroup2Btn();
    QCOMPARE(tileTexts(page), QStringList{"S2" + m_today + "_09_30_00.mp4"});
    // Without students the practice folder is hidden.
    Settings().setAppStudents(false);
    page.start();
    const QList<QToolButton *> folders = page.findChildren<QToolButton *>(QStringLiteral("toolButtonTrainingUI4"));
    int shown = 0;
    for (QToolButton *f : folders)
        shown += f->isVisibleTo(&page) && f->parentWidget()->objectName() == QLatin1String("FilesPage1");
    QCOMPARE(shown, 1);
    Settings().setAppStudents(true);
    page.stop();
}

void TestVideoFiles::playTile()
{
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    page.start();
    page.onClickedSFJXBtn();
    QVERIFY(!page.fileTiles().isEmpty());
    QTest::mouseClick(page.fileTiles().at(1), Qt::LeftButton);
    QVERIFY(page.playWindow()->isVisible());
    QCOMPARE(page.playWindow()->player()->url(),
             VideoApi::recordFileUrl("record", m_today + "101500", m_today + "_10_15_00_teacher.mp4"));
    QSignalSpy closed(&page, &VideoFileView::closeView);
    QVERIFY(page.stop());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!page.playWindow()->isVisible());
}

void TestVideoFiles::unreachableOnOpen()
{
    QVERIFY(m_device->control().setFault(
        QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")}, {QStringLiteral("status"), 500}}));
    VideoFileView page;
    page.show();
    page.start();
    // "Hard loading..." stays; a picked day tries again and shows the hint.
    QCOMPARE(page.currentFilesPage(), 3);
    QVERIFY(page.findChild<QLabel *>(QStringLiteral("labelLoading"))->isVisible());
    page.onClickedDateChange(QDate::currentDate());
    QCOMPARE(page.currentFilesPage(), 2);
    QVERIFY(hint(page)->isVisible());
    QVERIFY(m_device->reset());
    // Opening again returns to today's folders.
    page.onClickedDateChange(QDate(2020, 3, 16));
    page.start();
    QCOMPARE(page.currentFilesPage(), 0);
    page.stop();
}

// Today is picked while a day of student recordings still loads: today's folders show,
// asked for after the first day's answer.
void TestVideoFiles::dayPickedWhileAnotherLoads()
{
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    page.start();
    QCOMPARE(page.currentFilesPage(), 0);
    QVERIFY(delayNextListing());
    const int before = m_device->requests().size();
    bool picked = false;
    m_device->whenReceived(listing(QStringLiteral("20200316")), this, [&] {
        page.onClickedDateChange(QDate::currentDate());
        picked = true;
    });
    page.onClickedDateChange(QDate(2020, 3, 16));
    QVERIFY(picked);
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 8000));
    QCOMPARE(m_device->requests().mid(before), (QStringList{listing(QStringLiteral("20200316")), listing(m_today)}));
    QCOMPARE(page.currentFilesPage(), 0);
    QVERIFY(!hint(page) || !hint(page)->isVisible());
    page.onClickedSFJXBtn();
    QCOMPARE(tileTexts(page), QStringList({"SF" + m_today + "_09_30_00.mp4", "SF" + m_today + "_10_15_00.mp4"}));
    page.stop();
}

// The page is left and opened again while its first listing waits: the second opening
// loads today and leaves the loading page.
void TestVideoFiles::reopenedDuringFirstLoad()
{
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    QVERIFY(delayNextListing());
    bool reopened = false;
    m_device->whenReceived(listing(m_today), this, [&] {
        page.stop();
        page.start();
        reopened = true;
    });
    page.start();
    QVERIFY(reopened);
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 8000));
    QCOMPARE(page.currentFilesPage(), 0);
    QVERIFY(!page.findChild<QLabel *>(QStringLiteral("labelLoading"))->isVisible());
    QCOMPARE(page.calendar()->selectedDate(), QDate::currentDate());
    page.stop();
}

void TestVideoFiles::scaledToScreen()
{
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1366, 768));
    {
        VideoFileView page;
        page.show();
        page.start();
        page.onClickedSFJXBtn();
        QVERIFY(!page.fileTiles().isEmpty());
        for (int i = 0; i < 3; ++i) {
            page.resize(1200 + i * 10, 700);
            QApplication::processEvents();
        }
        for (QToolButton *b : page.findChildren<QToolButton *>(QStringLiteral("toolButtonTrainingUI4"))) {
            QCOMPARE(b->minimumSize(), QSize(142, 142));
            QCOMPARE(b->iconSize(), QSize(113, 113));
        }
        QToolButton *tile = page.fileTiles().at(0);
        QCOMPARE(tile->maximumSize(), QSize(113, 113));
        QCOMPARE(tile->iconSize(), QSize(64, 64));
        QVERIFY(tile->styleSheet().contains(QStringLiteral("font-size: 8px;")));
        page.stop();
    }
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

// The chooser's watch tells a stick's coming and going by its key.
void TestVideoFiles::stickWatch()
{
    QTemporaryDir a;
    CheckUDisk watch;
    QStringList events;
    connect(&watch, &CheckUDisk::sigUDiskCome, this, [&](QString &key) { events << QStringLiteral("come ") + key; });
    connect(&watch, &CheckUDisk::sigUDiskRemove, this,
            [&](QString &key) { events << QStringLiteral("remove ") + key; });
    QVERIFY(!watch.uDisks().contains(a.path()));
    m_sticks << a.path();
    VolumeWatcher::addTestVolume(a.path(), 1000, QStringLiteral("DATA"));
    QCOMPARE(events, QStringList{QStringLiteral("come ") + a.path()});
    QVERIFY(watch.uDisks().contains(a.path()));
    VolumeWatcher::removeTestVolume(a.path());
    QCOMPARE(events, (QStringList{QStringLiteral("come ") + a.path(), QStringLiteral("remove ") + a.path()}));
    QVERIFY(!watch.uDisks().contains(a.path()));
}

void TestVideoFiles::stickChooser()
{
    QTemporaryDir a, b;
    UDiskInfoView view;
    view.initView();
    QVERIFY(view.isHidden());
    m_sticks << a.path() << b.path();
    VolumeWatcher::addTestVolume(b.path(), qint64(12.3 * (1LL << 30)), QStringLiteral("DATA"),
                                 qint64(14.9 * (1LL << 30)));
    QVERIFY(!view.isHidden());
    QCOMPARE(view.comboBox()->count(), 1);
    // Label and mount folder; a folder too long for the box gives way in its middle.
    const QString shown = view.comboBox()->itemText(0);
    QVERIFY2(shown.startsWith(QStringLiteral("DATA(") + b.path().left(3)) &&
                 shown.endsWith(b.path().right(2) + QLatin1Char(')')),
             qPrintable(shown));
    QStyleOptionComboBox option;
    option.initFrom(view.comboBox());
    QVERIFY(view.comboBox()->fontMetrics().horizontalAdvance(shown) <=
            view.comboBox()
                ->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, view.comboBox())
                .width());
    QCOMPARE(view.comboBox()->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("DATA(%1)").arg(b.path()));
    QCOMPARE(view.infoText(), QStringLiteral("12.3GBavailable, total14.9GB"));
    QCOMPARE(view.usedPercent(), 17);
    QCOMPARE(view.currentUDiskName(), b.path());
    VolumeWatcher::addTestVolume(a.path(), 1000, QString(), 4000);
    QCOMPARE(view.comboBox()->count(), 2);
    // Listed by key; the stick shown stays shown; choosing the other shows its space.
    QCOMPARE(view.comboBox()->itemData(0).toString() < view.comboBox()->itemData(1).toString(), true);
    QCOMPARE(view.currentUDiskName(), b.path());
    view.comboBox()->setCurrentIndex(view.comboBox()->findData(a.path()));
    QCOMPARE(view.currentUDiskName(), a.path());
    QCOMPARE(view.currentFreeBytes(), qint64(1000));
    QCOMPARE(view.usedPercent(), 75);
    VolumeWatcher::removeTestVolume(a.path());
    QCOMPARE(view.comboBox()->count(), 1);
    QCOMPARE(view.currentUDiskName(), b.path());
    VolumeWatcher::removeTestVolume(b.path());
    QVERIFY(view.isHidden());
    // A stick of size 0 offers no space.
    VolumeWatcher::addTestVolume(a.path(), 0, QStringLiteral("EMPTY"), 0);
    QCOMPARE(view.currentFreeBytes(), qint64(0));
    QCOMPARE(view.usedPercent(), 0);
}

// A stick leaves the chooser when its mount leaves the table, and when its device goes
// while it is still mounted (pulled out without unmounting); Copy then finds no stick.
void TestVideoFiles::stickGone_data()
{
    QTest::addColumn<bool>("devicePulled");
    QTest::newRow("unmounted") << false;
    QTest::newRow("pulled out while mounted") << true;
}

void TestVideoFiles::stickGone()
{
    QFETCH(bool, devicePulled);
    QTemporaryDir root;
    const QString device = root.filePath(QStringLiteral("dev/sdz1"));
    const QString point = root.filePath(QStringLiteral("media/MY DATA"));
    QVERIFY(writeFile(device, QByteArray()));
    QVERIFY(QDir().mkpath(point));
    VolumeWatcher::setRemovableMountRoot(root.filePath(QStringLiteral("media")));
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    UDiskInfoView *view = page.uDiskView();
    QVERIFY(view->isHidden());
    // Mounted: its line comes into the table, the blank written as the kernel writes it.
    QByteArray line = QFile::encodeName(device) + ' ' + QFile::encodeName(point) + " vfat rw 0 0\n";
    line.replace("MY DATA", "MY\\040DATA");
    QVERIFY(writeFile(m_table, line));
    QTRY_VERIFY(!view->isHidden());
    QCOMPARE(view->currentUDiskName(), point);
    if (devicePulled)
        QVERIFY(QFile::remove(device));
    else
        QVERIFY(writeFile(m_table, QByteArray()));
    QTRY_VERIFY(view->isHidden());
    {
        MessageBoxAnswerer boxes;
        page.onClickedCopyBtn();
        QCOMPARE(boxes.boxes, QStringList{"No USB device|No USB device found, please check if the USB is inserted"});
    }
    QVERIFY(writeFile(m_table, QByteArray()));
    VolumeWatcher::setRemovableMountRoot(QString());
}

void TestVideoFiles::copyRefusals()
{
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    page.start();
    {
        MessageBoxAnswerer boxes;
        page.onClickedCopyBtn();
        QCOMPARE(boxes.boxes, QStringList{"No USB device|No USB device found, please check if the USB is inserted"});
        QVERIFY(!page.isSelecting());
    }
    QTemporaryDir stick;
    m_sticks << stick.path();
    // Free space exactly the size of the demonstration folder.
    const qint64 demos = 1000 + 5000;
    VolumeWatcher::addTestVolume(stick.path(), demos, QStringLiteral("SMALL"));
    MessageBoxAnswerer boxes;
    page.onClickedCopyBtn();
    QVERIFY(page.isSelecting());
    QCOMPARE(page.toolBar()->currentPage(), 3);
    page.onClickedSureCopyBtn();
    // Ticking twice unticks.
    page.onClickedSFJXBtn();
    page.onClickedSFJXBtn();
    page.onClickedSureCopyBtn();
    page.onClickedSFJXBtn();
    page.onClickedSureCopyBtn();
    QCOMPARE(boxes.boxes.size(), 3);
    QVERIFY(boxes.boxes.at(0).endsWith(QStringLiteral("Please select a folder or file")));
    QVERIFY(boxes.boxes.at(1).endsWith(QStringLiteral("Please select a folder or file")));
    QCOMPARE(boxes.boxes.at(2), QStringLiteral("Copy failed|U disk is out of memory, please try again after cleaning"));
    QCOMPARE(filesUnder(stick.path()), QStringList());
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(m_today)));
    QVERIFY(m_device->fileLog().isEmpty());
    QVERIFY(page.isSelecting());
    // A folder whose filter finds nothing of the day.
    page.onClickedCancelCopyBtn();
    QVERIFY(!page.isSelecting());
    QCOMPARE(page.toolBar()->currentPage(), 2);
    page.onClickedDateChange(QDate(2020, 3, 15));
    page.onClickedFZSCBtn();
    QCOMPARE(page.currentFilesPage(), 1);
    page.onClickedCopyBtn();
    page.onClickedStudentGroup1Btn();
    page.onClickedSureCopyBtn();
    QCOMPARE(boxes.boxes.size(), 4);
    QVERIFY(boxes.boxes.at(3).endsWith(QStringLiteral("There are no files in the folder of your choice")));
    QVERIFY(m_device->fileLog().isEmpty());
    page.onClickedCancelCopyBtn();

    // A size that does not read is no lack of space: the copy fails for that file.
    const QJsonObject file{{QStringLiteral("Name"), m_today + QStringLiteral("_09_30_00_teacher.mp4")},
                           {QStringLiteral("Size"), QStringLiteral("12x")}};
    const QJsonObject folder{{QStringLiteral("Dir"), m_today + QStringLiteral("093000")},
                             {QStringLiteral("StartTime"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                                               QStringLiteral(" 09:30:00")},
                             {QStringLiteral("EndTime"), QString()},
                             {QStringLiteral("Files"), QJsonArray{file}}};
    QVERIFY(m_device->setCatalog(
        QJsonObject{{QStringLiteral("Root"), QStringLiteral("record")}, {QStringLiteral("Dirs"), QJsonArray{folder}}}));
    page.onClickedDateChange(QDate::currentDate());
    QCOMPARE(page.currentFilesPage(), 0);
    page.onClickedCopyBtn();
    page.onClickedSFJXBtn();
    page.onClickedSureCopyBtn();
    QCOMPARE(boxes.boxes.size(), 5);
    QCOMPARE(boxes.boxes.at(4), QStringLiteral("Copy failed|The device listed a file that cannot be copied"));
    QVERIFY(m_device->fileLog().isEmpty());
    page.stop();
}

void TestVideoFiles::copyFolders()
{
    QTemporaryDir stick;
    m_sticks << stick.path();
    VolumeWatcher::addTestVolume(stick.path(), 1LL << 30, QStringLiteral("BIG"));
    VideoFileView page;
    page.resize(1280, 800);
    page.show();
    page.start();
    MessageBoxAnswerer boxes;
    page.onClickedCopyBtn();
    page.onClickedSFJXBtn();
    page.onClickedFZSCBtn();
    // Runs the dialog modally until the job ends (a failed job would wait for the user).
    QTimer::singleShot(20000, page.downloadView(), [&page] { page.downloadView()->close(); });
    page.onClickedSureCopyBtn();
    QCOMPARE(page.downloadView()->errorText(), QString());
    QCOMPARE(boxes.boxes, QStringList());
    QCOMPARE(page.downloadView()->jobState(), CopyJob::Finished);
    QCOMPARE(page.downloadView()->totalPercent(), 100);
    const QString t = m_today;
    QCOMPARE(filesUnder(stick.path()),
             QStringList({"Demos/SF" + t + "_09_30_00.mp4", "Demos/SF" + t + "_10_15_00.mp4",
                          "Practice/Student group one/S1" + t + "_09_30_00.mp4",
                          "Practice/Student group two/S2" + t + "_09_30_00.mp4",
                          "Practice/Teacher/T" + t + "_09_30_00.mp4", "Practice/Teacher/T" + t + "_10_15_00.mp4"}));
    QCOMPARE(readFile(stick.filePath("Demos/SF" + t + "_10_15_00.mp4")), QByteArray(5000, 'e'));
    QVERIFY(!QFileInfo::exists(UDiskCopier::dayFolder(m_today)));
    QVERIFY(!page.isSelecting());
    QCOMPARE(page.toolBar()->currentPage(), 2);
}

void TestVideoFiles::screenshots_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "en";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "cn";
}

void TestVideoFiles::screenshots()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    QTemporaryDir stick;
    m_sticks << stick.path();
    VolumeWatcher::addTestVolume(stick.path(), qint64(12.3 * (1LL << 30)), QStringLiteral("DATA"),
                                 qint64(14.9 * (1LL << 30)));
    // The program applies its style sheet to the whole application.
    qApp->setStyleSheet(programStyleSheet());
    {
        VideoFileView page;
        page.retranslateUI();
        page.resize(1280, 800);
        page.show();
        page.start();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(100);
        QVERIFY(keepScreenshot(&page, QStringLiteral("videofiles_folders_") + suffix));
        page.onClickedFZSCBtn();
        page.onClickedTeacherBtn();
        page.onClickedCopyBtn();
        page.toolBar()->show();
        QTest::qWait(100);
        QVERIFY(keepScreenshot(&page, QStringLiteral("videofiles_tiles_") + suffix));
        page.stop();
    }
    {
        DownLoadFileProcessView dialog;
        dialog.downloadFilesToUDisk({}, stick.path(), 0, m_today, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(keepScreenshot(&dialog, QStringLiteral("copydialog_failed_") + suffix));
        dialog.close();
    }
    qApp->setStyleSheet(QString());
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestVideoFiles)
#include "test_videofiles.moc"
