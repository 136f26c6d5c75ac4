#include "AppResources.h"
#include "CompositingManager.h"
#include "MenuWidget.h"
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
    QTRY_VERIFY(menu.isNull());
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
        QTRY_VERIFY(!menu->mask().isEmpty() && !menu->mask().contains(QPoint(0, 0)));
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

QTEST_MAIN(TestMenuWidget)
#include "test_menuwidget.moc"
