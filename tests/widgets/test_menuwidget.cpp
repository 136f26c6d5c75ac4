#include "AppResources.h"
#include "CompositingManager.h"
#include "MenuWidget.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"

#include <QFile>
#include <QLayout>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

namespace {
class Receiver : public QObject
{
    Q_OBJECT
public:
    int settings = 0;
    int quit = 0;
public slots:
    void onSettings() { ++settings; }
    void onQuitApp() { ++quit; }
};

QList<QToolButton *> entries(MenuWidget *menu)
{
    QList<QToolButton *> list;
    for (int i = 0; i < menu->layout()->count(); ++i)
        if (auto *b = qobject_cast<QToolButton *>(menu->layout()->itemAt(i)->widget()))
            list << b;
    return list;
}
} // namespace

class TestMenuWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void construction();
    void entriesAndTheirLook();
    void entryActsOncePerClickAndTap();
    void deletesItselfWhenClosed_data();
    void deletesItselfWhenClosed();
    void styleSheetBorder();
    void placeInScreen_data();
    void placeInScreen();
    void movedMenuStaysInsideTheScreen_data();
    void movedMenuStaysInsideTheScreen();

private:
    MenuWidget *openMenu(Receiver *receiver);
    QTouchDevice *m_touch = nullptr;
};

void TestMenuWidget::initTestCase()
{
    AppResources::initResources();
    m_touch = QTest::createTouchDevice();
}

MenuWidget *TestMenuWidget::openMenu(Receiver *receiver)
{
    auto *menu = new MenuWidget;
    menu->setFixedSize(291, 120);
    menu->addItem(QIcon(QStringLiteral(":/resources/images/others/btn_none.png")), QStringLiteral("Settings"), receiver,
                  SLOT(onSettings()), QKeySequence());
    menu->addItem(QIcon(), QStringLiteral("Quit"), receiver, SLOT(onQuitApp()), QKeySequence());
    menu->show();
    menu->move(300, 200);
    if (!QTest::qWaitForWindowExposed(menu))
        qWarning("menu not exposed");
    return menu;
}

void TestMenuWidget::construction()
{
    MenuWidget menu;
    QCOMPARE(int(menu.windowFlags()), 0x809);
    // Translucent where a compositing manager blends it, else cut to its rounded face.
    QCOMPARE(menu.testAttribute(Qt::WA_TranslucentBackground), CompositingManager::isRunning());
    QVERIFY(menu.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(menu.objectName(), QStringLiteral("CustomMenu"));
    QVERIFY(qobject_cast<QVBoxLayout *>(menu.layout()));
    QCOMPARE(menu.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QVERIFY(menu.actions().isEmpty());
}

void TestMenuWidget::entriesAndTheirLook()
{
    Receiver receiver;
    QPointer<MenuWidget> menu = openMenu(&receiver);
    const QList<QToolButton *> list = entries(menu);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0]->text(), QStringLiteral(" Settings"));
    QCOMPARE(list[1]->text(), QStringLiteral(" Quit"));
    for (QToolButton *b : list) {
        QCOMPARE(b->parentWidget(), menu.data());
        QCOMPARE(b->minimumSize(), QSize(291, 50));
        QCOMPARE(b->iconSize(), QSize(25, 25));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(b->width() >= 291 && b->height() >= 50);
        QCOMPARE(b->font().pixelSize(), 26);
    }
    // Stacked from the top, in the order added.
    QVERIFY(list[0]->y() < list[1]->y());
    menu->close();
}

void TestMenuWidget::entryActsOncePerClickAndTap()
{
    Receiver receiver;
    QPointer<MenuWidget> menu = openMenu(&receiver);
    QToolButton *settings = entries(menu)[0];
    QTest::mouseClick(settings, Qt::LeftButton);
    QCOMPARE(receiver.settings, 1);
    QCOMPARE(receiver.quit, 0);

    const QPoint centre = settings->rect().center();
    fingerPress(m_touch, settings, centre);
    fingerRelease(m_touch, settings, centre);
    QCoreApplication::processEvents();
    QCOMPARE(receiver.settings, 2);
    QCOMPARE(receiver.quit, 0);
    // A choice does not close the menu by itself.
    QVERIFY(menu && menu->isVisible());
    menu->close();
}

void TestMenuWidget::deletesItselfWhenClosed_data()
{
    QTest::addColumn<bool>("clickOutside");
    QTest::newRow("close()") << false;
    QTest::newRow("click outside") << true;
}

void TestMenuWidget::deletesItselfWhenClosed()
{
    QFETCH(bool, clickOutside);
    Receiver receiver;
    QPointer<MenuWidget> menu = openMenu(&receiver);
    if (clickOutside)
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, QPoint(-40, -40));
    else
        menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), kWorkTimeoutMs);
    QCOMPARE(receiver.settings + receiver.quit, 0);
}

void TestMenuWidget::styleSheetBorder()
{
    QFile qss(QStringLiteral(":/resources/qss/default.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    Receiver receiver;
    QPointer<MenuWidget> menu = openMenu(&receiver);
    menu->setStyleSheet(QString::fromUtf8(qss.readAll()));
    const QImage image = menu->grab().toImage();
    // A 1 px #cccccc edge with rounded corners: transparent where a compositing manager blends
    // the menu, else cut off by its shape.
    QVERIFY2(colourNear(image.pixelColor(0, image.height() / 2), QColor(0xcc, 0xcc, 0xcc), 20),
             qPrintable(image.pixelColor(0, image.height() / 2).name()));
    if (CompositingManager::isRunning()) {
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!menu->mask().isEmpty() && !menu->mask().contains(QPoint(0, 0)), kWorkTimeoutMs);
        QVERIFY(menu->mask().contains(menu->rect().center()));
    }
    // The entries are flat on the menu's light face (the base style's button frame painted
    // them black).
    for (QToolButton *entry : entries(menu)) {
        const QColor face = image.pixelColor(entry->geometry().left() + 8, entry->geometry().center().y());
        QVERIFY2(face.lightness() > 200, qPrintable(entry->text() + QStringLiteral(": ") + face.name()));
    }
    menu->close();
}

void TestMenuWidget::placeInScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QPoint>("placed");
    const QRect screen(0, 0, 1920, 1080);
    // The desk menu (291 x 310) as the start bar asks for it: 90 px left of its button and above
    // it; the button is 101 x 101.
    QTest::newRow("room above") << screen << QPoint(820, 661) << QRect(910, 971, 101, 101) << QPoint(820, 661);
    QTest::newRow("top edge: below") << screen << QPoint(820, -310) << QRect(910, 0, 101, 101) << QPoint(820, 101);
    QTest::newRow("one pixel short above: below")
        << screen << QPoint(550, -1) << QRect(640, 309, 101, 101) << QPoint(550, 410);
    QTest::newRow("left edge: pushed right")
        << screen << QPoint(-50, 190) << QRect(40, 500, 101, 101) << QPoint(0, 190);
    QTest::newRow("right edge: pushed left")
        << screen << QPoint(1690, 190) << QRect(1780, 500, 101, 101) << QPoint(1629, 190);
    QTest::newRow("top left corner: below, pushed right")
        << screen << QPoint(-50, -310) << QRect(40, 0, 101, 101) << QPoint(0, 101);
    QTest::newRow("top right corner: below, pushed left")
        << screen << QPoint(1690, -310) << QRect(1780, 0, 101, 101) << QPoint(1629, 101);
    // A screen too short for the menu above or below the button: beside it.
    const QRect shortScreen(0, 0, 1024, 600);
    QTest::newRow("no room above or below: to the right")
        << shortScreen << QPoint(300, -60) << QRect(390, 250, 101, 101) << QPoint(491, 0);
    QTest::newRow("no room above, below or right: to the left")
        << shortScreen << QPoint(800, -60) << QRect(890, 250, 101, 101) << QPoint(599, 0);
    QTest::newRow("no anchor: pushed inside") << screen << QPoint(1800, -40) << QRect() << QPoint(1629, 0);
    QTest::newRow("screen not at the origin: below")
        << QRect(1920, 0, 1280, 1024) << QPoint(1900, -310) << QRect(1990, 0, 101, 101) << QPoint(1920, 101);
}

// Where a menu goes when the place its caller wants reaches off the screen.
void TestMenuWidget::placeInScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, wanted);
    QFETCH(QRect, anchor);
    QFETCH(QPoint, placed);
    const QSize size(291, 310);
    const QPoint p = ScreenGeometry::placeInArea(screen, size, wanted, anchor);
    QCOMPARE(p, placed);
    QVERIFY(screen.contains(QRect(p, size)));
    QVERIFY(!QRect(p, size).intersects(anchor));
}

void TestMenuWidget::movedMenuStaysInsideTheScreen_data()
{
    QTest::addColumn<bool>("anchored");
    QTest::newRow("anchored: below its button") << true;
    QTest::newRow("no anchor: pushed inside") << false;
}

// A shown menu that its caller moves off the top of the screen comes back inside it.
void TestMenuWidget::movedMenuStaysInsideTheScreen()
{
    QFETCH(bool, anchored);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    Receiver receiver;
    QPointer<MenuWidget> menu = openMenu(&receiver);
    if (anchored)
        menu->setAnchor(QRect(500, 0, 101, 101));
    menu->move(410, -120);
    QCOMPARE(menu->pos(), anchored ? QPoint(410, 101) : QPoint(410, 0));
    menu->close();
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

QTEST_MAIN(TestMenuWidget)
#include "test_menuwidget.moc"
