#include "AppFolder.h"
#include "AppResources.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "BoardViewTestSupport.h"
#include "MarkView.h"
#include "MarkViewToolBar.h"
#include "NetworkAccess.h"
#include "PenIcons.h"
#include "PenSettingsBar.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "TestSupport.h"

#include "ui_MarkViewToolBar.h"
#include "ui_PenSettingsBar.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace boardviewtest;

// Screen annotation on a real grab of the (virtual) screen: drawing with mouse and finger, the
// side board and its animations, and the screen mark each close saves, uploads and indexes.
class TestMarkView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void closeSavesOneMark_data();
    void closeSavesOneMark();
    void twoMarksWithinOneSecond();
    void boardButtonRaces_data();
    void boardButtonRaces();
    void penReachesBothPages();
    void openAndCloseFiftyTimes();

private:
    // The annotation as the main window holds it: an always-on-top overlay with the view.
    void openAnnotation();
    void drawWithMouse(QGraphicsView *view, int y);
    void drawWithFinger(QGraphicsView *view, int y);
    void openSideBoard();
    static int strokes(QGraphicsScene *scene);
    QStringList marks() const;
    QStringList puts() const;
    QList<QJsonObject> indexEntries() const;

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    QTouchDevice *m_touch = nullptr;
    QWidget *m_desk = nullptr;
    QWidget *m_overlay = nullptr;
    MarkView *m_view = nullptr;
    qint64 m_clock = 1000;
};

static const char *kKeyId = "BRASKOTESTKEY001";
static const char *kSecret = "BraskoTestSecret0123456789wxyz";
static const QRect kScreen(0, 0, 1920, 1080);
static const QColor kDeskColour(30, 120, 200);

void TestMarkView::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    ScreenGeometry::setScreenGeometryOverride(kScreen);
    m_touch = QTest::createTouchDevice();
    if (QGuiApplication::primaryScreen()->geometry() != kScreen)
        QFAIL("needs the test display of 1920 x 1080 that scripts/test.sh starts");
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QVERIFY(writeServiceDeployment(m_app->path(), m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   m_web.baseUrl()));

    // The desk under the annotation: one colour, so that the grab shows what it covers.
    m_desk = new QWidget(nullptr, Qt::FramelessWindowHint);
    m_desk->setStyleSheet(QStringLiteral("background: %1;").arg(kDeskColour.name()));
    m_desk->setAutoFillBackground(true);
    QPalette pal = m_desk->palette();
    pal.setColor(QPalette::Window, kDeskColour);
    m_desk->setPalette(pal);
    m_desk->setGeometry(kScreen);
    m_desk->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_desk, kWorkTimeoutMs));
}

void TestMarkView::init()
{
    waitAwayFromMidnight(120);
    QVERIFY(m_storage.reset());
    QVERIFY(m_web.reset());
    QDir(BaseScene::getRootDir()).removeRecursively();
    m_overlay = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_overlay->setGeometry(kScreen);
    m_view = new MarkView(m_overlay);
    m_view->setGeometry(0, 0, m_overlay->width(), m_overlay->height());
}

void TestMarkView::cleanup()
{
    QVERIFY(BoardScene::waitForSaves(30000));
    QCoreApplication::processEvents();
    delete m_overlay;
    m_overlay = nullptr;
    m_view = nullptr;
    flushDeletes();
}

void TestMarkView::cleanupTestCase()
{
    delete m_desk;
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

void TestMarkView::openAnnotation()
{
    QCoreApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    QCOMPARE(shot.size(), kScreen.size());
    m_view->addNewScene(shot);
    m_overlay->show();
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_overlay, kWorkTimeoutMs));
    m_view->markScene()->setClock([this] { return m_clock; });
}

void TestMarkView::drawWithMouse(QGraphicsView *view, int y)
{
    QWidget *vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, y));
    for (int x = 130; x <= 700; x += 30) {
        m_clock += 30;
        QMouseEvent move(QEvent::MouseMove, QPoint(x, y), vp->mapToGlobal(QPoint(x, y)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(700, y));
}

void TestMarkView::drawWithFinger(QGraphicsView *view, int y)
{
    QWidget *vp = view->viewport();
    QTest::touchEvent(vp->window(), m_touch).press(0, QPoint(100, y), vp);
    for (int x = 130; x <= 700; x += 30) {
        m_clock += 30;
        QTest::touchEvent(vp->window(), m_touch).move(0, QPoint(x, y), vp);
    }
    QTest::touchEvent(vp->window(), m_touch).release(0, QPoint(700, y), vp);
}

void TestMarkView::openSideBoard()
{
    QTest::mouseClick(m_view->toolBar()->ui->toolButtonBoard, Qt::LeftButton);
    QVERIFY(m_view->boardOpen());
    QVERIFY(m_view->boardView());
    m_view->boardScene()->setClock([this] { return m_clock; });
}

int TestMarkView::strokes(QGraphicsScene *scene)
{
    int n = 0;
    for (QGraphicsItem *item : scene->items())
        n += item->type() == PathItemGroupType;
    return n;
}

QStringList TestMarkView::marks() const
{
    return BaseScene::getMarkDirByDate(QDate::currentDate()).entryList({"*.png"}, QDir::Files, QDir::Name);
}

QStringList TestMarkView::puts() const
{
    QStringList out;
    for (const QJsonValue &v : m_storage.requestLog()) {
        if (v.toObject().value("method").toString() == QLatin1String("PUT"))
            out << v.toObject().value("path").toString();
    }
    return out;
}

QList<QJsonObject> TestMarkView::indexEntries() const
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : m_web.requestLog()) {
        const QJsonObject e = v.toObject();
        if (!e.value("path").toString().endsWith(QLatin1String("/blackboard/addsingleblackboard")))
            continue;
        out << QJsonDocument::fromJson(QByteArray::fromBase64(e.value("body64").toString().toLatin1())).object();
    }
    return out;
}

void TestMarkView::closeSavesOneMark_data()
{
    QTest::addColumn<bool>("drawOnShot");
    QTest::addColumn<bool>("openBoard");
    QTest::addColumn<bool>("drawOnBoard");
    QTest::addColumn<int>("markWidth");
    QTest::newRow("nothing drawn") << false << false << false << 1920;
    QTest::newRow("mouse and finger") << true << false << false << 1920;
    QTest::newRow("side board left blank") << true << true << false << 1920;
    QTest::newRow("side board drawn on") << true << true << true << 3840;
}

// The side board's slide is over: its zoom ticks and its moves have run to their end.
static bool slideOver(MarkView *view)
{
    if (view->zoomTimer()->isActive())
        return false;
    for (QAbstractAnimation *a : view->findChildren<QAbstractAnimation *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (a->state() != QAbstractAnimation::Stopped)
            return false;
    }
    return true;
}

void TestMarkView::closeSavesOneMark()
{
    QFETCH(bool, drawOnShot);
    QFETCH(bool, openBoard);
    QFETCH(bool, drawOnBoard);
    QFETCH(int, markWidth);
    openAnnotation();
    BoardScene *page = m_view->markScene();
    QVERIFY(page);
    QCOMPARE(page->sceneRect(), QRectF(kScreen));
    QCOMPARE(page->inputMode(), int(BoardScene::NormalInput));
    QCOMPARE(page->tool(), int(BaseScene::PenTool));
    QCOMPARE(page->markView(), m_view);
    // The bar at the bottom centre of the screen.
    QCOMPARE(m_view->toolBar()->geometry(), QRect(960 - 127, 1079 - 88, 255, 88));
    QVERIFY(m_view->toolBar()->isVisible());
    QCOMPARE(m_view->screenshotItem()->pixmap().toImage().pixelColor(1500, 500), kDeskColour);
    QPointer<BoardScene> watched(page);

    if (drawOnShot) {
        drawWithMouse(m_view, 300);
        drawWithFinger(m_view, 500);
        QCOMPARE(strokes(page), 2);
    }
    QPointer<MarkView> side;
    QPointer<BoardScene> sidePage;
    if (openBoard) {
        openSideBoard();
        side = m_view->boardView();
        sidePage = m_view->boardScene();
        QCOMPARE(sidePage->sceneRect(), QRectF(0, 0, 5760, 3240));
        QVERIFY(waitUntil([this] { return slideOver(m_view); }, kWorkTimeoutMs));
        // The split: annotation on the left two thirds, the board reaching 100 px past the edge.
        QCOMPARE(m_view->geometry(), QRect(0, 0, 1280, 1080));
        QCOMPARE(m_view->transform(), QTransform::fromScale(2.0 / 3.0, 2.0 / 3.0));
        QCOMPARE(side->geometry(), QRect(1280, 0, 740, 1080));
        QVERIFY(side->isVisible());
        QVERIFY(m_view->toolBar()->ui->toolButtonBoard->isChecked());
        if (drawOnBoard) {
            drawWithMouse(side, 200);
            drawWithFinger(side, 400);
            QCOMPARE(strokes(sidePage), 2);
        }
        if (QByteArray(QTest::currentDataTag()) == "side board drawn on") {
            QVERIFY(keepScreenshot(m_overlay, QStringLiteral("markview_sideboard")));
        }
    } else if (drawOnShot) {
        QVERIFY(keepScreenshot(m_overlay, QStringLiteral("markview")));
    }

    QTest::mouseClick(m_view->toolBar()->ui->toolButtonClose, Qt::LeftButton);
    // The screen is as before: full size, unscaled, no side board, no page shown.
    QCOMPARE(m_view->geometry(), QRect(QPoint(0, 0), kScreen.size()));
    QVERIFY(m_view->transform().isIdentity());
    QVERIFY(!m_view->boardOpen());
    QVERIFY(!m_view->toolBar()->ui->toolButtonBoard->isChecked());
    QVERIFY(!m_view->markScene());
    flushDeletes();
    QVERIFY(!side);
    QVERIFY(!sidePage);

    QVERIFY(waitUntil([this] { return marks().size() == 1 && indexEntries().size() == 1; }, kWorkTimeoutMs));
    QVERIFY(waitUntil([&watched] { return watched.isNull(); }, kWorkTimeoutMs));
    const QString name = marks().first();
    const QString path = BaseScene::getMarkDirByDate(QDate::currentDate()).filePath(name);
    QImage mark;
    QVERIFY(mark.load(path, "PNG"));
    QCOMPARE(mark.size(), QSize(markWidth, 1080));
    QCOMPARE(mark.pixelColor(1500, 800).rgb(), kDeskColour.rgb());
    if (drawOnShot) {
        // The red strokes over the screenshot.
        QCOMPARE(mark.pixelColor(400, 300).rgb(), QColor(Qt::red).rgb());
        QCOMPARE(mark.pixelColor(400, 500).rgb(), QColor(Qt::red).rgb());
    }
    if (drawOnBoard) {
        // The board page's picture beside the screenshot, with its red strokes.
        int red = 0;
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 1920; x < mark.width(); x += 8)
                red += mark.pixelColor(x, y).red() > 150 && mark.pixelColor(x, y).green() < 60;
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
    }
    const QString key = QStringLiteral("BraskoSaves/%1/%2/ScreenMarks/%3")
                            .arg(QDate::currentDate().toString("yyyyMMdd"), AppFolder::deviceId(), name);
    QCOMPARE(puts(), QStringList{"/braskosave/" + key});
    QCOMPARE(readFile(m_store.filePath("braskosave/" + key)), readFile(path));
    const QJsonObject entry = indexEntries().first();
    QCOMPARE(entry.value("type").toString(), QStringLiteral("2"));
    QCOMPARE(entry.value("image").toString(), m_storage.baseUrl() + "/braskosave/" + key);
    QCOMPARE(entry.value("device_id").toString(), AppFolder::deviceId());
}

void TestMarkView::twoMarksWithinOneSecond()
{
    for (int i = 0; i < 2; ++i) {
        openAnnotation();
        drawWithMouse(m_view, 200 + 100 * i);
        QSignalSpy closed(m_view, &MarkView::closeButtonClicked);
        if (i == 0) {
            QTest::mouseClick(m_view->toolBar()->ui->toolButtonClose, Qt::LeftButton);
        } else {
            // A finger tap closes once, as a click does.
            QToolButton *close = m_view->toolBar()->ui->toolButtonClose;
            QTest::touchEvent(m_overlay, m_touch).press(0, close->rect().center(), close);
            QTest::touchEvent(m_overlay, m_touch).release(0, close->rect().center(), close);
        }
        QCOMPARE(closed.size(), 1);
    }
    QVERIFY(waitUntil([this] { return marks().size() == 2 && indexEntries().size() == 2; }, kWorkTimeoutMs));
    const QStringList names = marks();
    QCOMPARE(puts().size(), 2);
    QVERIFY(puts().at(0) != puts().at(1));
    for (const QString &n : names)
        QVERIFY2(QImage(BaseScene::getMarkDirByDate(QDate::currentDate()).filePath(n)).width() == 1920, qPrintable(n));
    // Each annotation in its own picture.
    const QDir dir = BaseScene::getMarkDirByDate(QDate::currentDate());
    QVERIFY(readFile(dir.filePath(names.at(0))) != readFile(dir.filePath(names.at(1))));
}

void TestMarkView::boardButtonRaces_data()
{
    QTest::addColumn<QString>("second"); // what follows the opening 300 ms later
    QTest::newRow("board button again") << "board";
    QTest::newRow("close") << "close";
}

void TestMarkView::boardButtonRaces()
{
    QFETCH(QString, second);
    openAnnotation();
    openSideBoard();
    QPointer<MarkView> side = m_view->boardView();
    // Some way into the slide.
    QVERIFY(waitUntil([this] { return m_view->geometry().width() < 1920; }, kWorkTimeoutMs));
    if (second == QLatin1String("board")) {
        QTest::mouseClick(m_view->toolBar()->ui->toolButtonBoard, Qt::LeftButton);
        QVERIFY(!m_view->boardOpen());
        QVERIFY(waitUntil([this] { return slideOver(m_view); }, kWorkTimeoutMs));
        QVERIFY(side);
        QVERIFY(side->isHidden());
        QVERIFY(!m_view->toolBar()->ui->toolButtonBoard->isChecked());
        // Reopened, the side board keeps its page.
        openSideBoard();
        QCOMPARE(m_view->boardView(), side.data());
        QTest::mouseClick(m_view->toolBar()->ui->toolButtonBoard, Qt::LeftButton);
        QVERIFY(waitUntil([this] { return slideOver(m_view); }, kWorkTimeoutMs));
    } else {
        QTest::mouseClick(m_view->toolBar()->ui->toolButtonClose, Qt::LeftButton);
        QVERIFY(!m_view->zoomTimer()->isActive());
    }
    QCOMPARE(m_view->geometry(), QRect(QPoint(0, 0), kScreen.size()));
    QVERIFY2(m_view->transform().isIdentity(), qPrintable(QString::number(m_view->transform().m11())));
    // Nothing moves it afterwards: a slide left running would have moved it within a slide's time
    // (its ticks are due before this step).
    TimedStep later(MarkView::slideMs + 100);
    later.start();
    QVERIFY(later.wait(kWorkTimeoutMs));
    QVERIFY(slideOver(m_view));
    QCOMPARE(m_view->geometry(), QRect(QPoint(0, 0), kScreen.size()));
    QVERIFY(m_view->transform().isIdentity());
}

void TestMarkView::penReachesBothPages()
{
    openAnnotation();
    openSideBoard();
    QVERIFY(waitUntil([this] { return slideOver(m_view); }, kWorkTimeoutMs));
    PenSettingsBar *bar = m_view->penSettingsBar();
    QToolButton *penButton = m_view->toolBar()->ui->toolButtonPenSettings;
    QTest::mouseClick(penButton, Qt::LeftButton);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->colorScheme(), int(PenSettingsBar::MarkScheme));
    // Its bottom-left corner on the button's top-left corner.
    QCOMPARE(bar->geometry().bottomLeft() + QPoint(0, 1), penButton->mapToGlobal(QPoint(0, 0)));

    QTest::mouseClick(bar->ui->toolButtonColorGreen, Qt::LeftButton); // red in this scheme
    QTest::mouseClick(bar->ui->toolButtonColorBlue, Qt::LeftButton);  // black in this scheme
    QTest::mouseClick(bar->ui->toolButtonWidth3, Qt::LeftButton);
    QCOMPARE(m_view->pen().color(), QColor(Qt::black));
    QCOMPARE(m_view->pen().width(), 3);
    QCOMPARE(m_view->markScene()->toolPen(), m_view->pen());
    QCOMPARE(m_view->boardScene()->toolPen(), m_view->pen());
    QCOMPARE(penButton->icon().pixmap(64, 64).toImage(), PenIcons::penIcon(m_view->pen()).pixmap(64, 64).toImage());

    // A press on the annotation, or a finger, closes the bar; the button toggles it.
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    QVERIFY(bar->isHidden());
    QTest::mouseClick(penButton, Qt::LeftButton);
    QVERIFY(bar->isVisible());
    QTest::touchEvent(m_overlay, m_touch).press(0, QPoint(300, 300), m_view->viewport());
    QTest::touchEvent(m_overlay, m_touch).release(0, QPoint(300, 300), m_view->viewport());
    QVERIFY(bar->isHidden());
    QTest::mouseClick(penButton, Qt::LeftButton);
    QTest::mouseClick(penButton, Qt::LeftButton);
    QVERIFY(bar->isHidden());
    QTest::mouseClick(m_view->toolBar()->ui->toolButtonClose, Qt::LeftButton);
}

static qint64 residentKb()
{
    const QList<QByteArray> fields = readFile(QStringLiteral("/proc/self/statm")).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4 : 0;
}

void TestMarkView::openAndCloseFiftyTimes()
{
    qint64 rssAfterWarmUp = 0;
    int overlayChildren = -1;
    for (int i = 0; i < 50; ++i) {
        openAnnotation();
        QPointer<BoardScene> page = m_view->markScene();
        drawWithMouse(m_view, 200 + (i % 8) * 50);
        QPointer<MarkView> side;
        QPointer<BoardScene> sidePage;
        if (i % 2) {
            openSideBoard();
            side = m_view->boardView();
            sidePage = m_view->boardScene();
            drawWithMouse(side, 300);
            // Closed during the slide (after its first steps) or after it.
            if (i % 4 == 1)
                QVERIFY(waitUntil([this] { return !m_view->transform().isIdentity(); }, kWorkTimeoutMs));
            else
                QVERIFY(waitUntil([this] { return slideOver(m_view); }, kWorkTimeoutMs));
        }
        QTest::mouseClick(m_view->toolBar()->ui->toolButtonClose, Qt::LeftButton);
        m_overlay->hide();
        QVERIFY(BoardScene::waitForSaves(30000));
        QVERIFY(waitUntil([&] { return page.isNull(); }, kWorkTimeoutMs));
        flushDeletes();
        QVERIFY(!side);
        QVERIFY(!sidePage);
        if (overlayChildren < 0)
            overlayChildren = m_overlay->children().size();
        QCOMPARE(m_overlay->children().size(), overlayChildren);
        if (i == 9)
            rssAfterWarmUp = residentKb();
    }
    QVERIFY(waitUntil([this] { return marks().size() == 50 && indexEntries().size() == 50; }, kWorkTimeoutMs));
    // The last index entries' replies have ended, so that nothing is left in flight.
    QVERIFY(waitUntil(
        [] {
            for (QNetworkReply *r : NetworkAccess::networkAccessManager->findChildren<QNetworkReply *>()) {
                if (r->isRunning())
                    return false;
            }
            return true;
        },
        kWorkTimeoutMs));
    // Forty more annotations (each a screen-sized picture, half with a side board) leave
    // the memory where it was; AddressSanitizer keeps freed memory a while, so only its
    // leak check counts there.
    const qint64 growth = residentKb() - rssAfterWarmUp;
    qInfo("resident memory after 10 annotations %lld KB, 40 more add %lld KB", rssAfterWarmUp, growth);
#ifndef __SANITIZE_ADDRESS__
    QVERIFY2(growth < 40 * 1024, qPrintable(QString::number(growth) + " KB"));
#endif
}

QTEST_MAIN(TestMarkView)
#include "test_markview.moc"
