#include "AboutDialog.h"
#include "AutoStartEntry.h"
#include "BoardView.h"
#include "CompositingManager.h"
#include "CurrentPopup.h"
#include "Globals.h"
#include "IPAddrLineEdit.h"
#include "MainWidget.h"
#include "MenuWidget.h"
#include "SecBar.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"
#include "VirtualKeyBoard.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QtTest>

namespace {
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template<typename T>
int liveWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<T *>(w))
            ++n;
    }
    return n;
}

template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

QVariant storedOption(const QString &key)
{
    QSettings ini(Globals::appDir().filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    return ini.value(QStringLiteral("Options/") + key);
}

// The address fields in their order.
QList<QLineEdit *> addressFields(SettingsDialog *d)
{
    QList<QLineEdit *> fields;
    for (const char *name : {"lineEditAddr1", "lineEditAddr2", "lineEditAddr3", "lineEditAddr4"})
        fields << child<QLineEdit>(d, name);
    return fields;
}

void clickKey(VirtualKeyBoard *keyboard, const QString &name)
{
    auto *k = keyboard->findChild<QToolButton *>(QStringLiteral("toolButton_") + name);
    QVERIFY2(k, qPrintable(name));
    QTest::mouseClick(k, Qt::LeftButton);
}

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// Whether the left edge of a field is drawn red.
bool fieldFramedRed(QLineEdit *field)
{
    const QImage image = field->grab().toImage();
    return isRed(image.pixelColor(0, image.height() / 2));
}

// A press, moves and a release on the dialog's background, in global coordinates.
void dragBackground(SettingsDialog *d, const QPoint &local, const QList<QPoint> &globalMoves)
{
    const QPoint start = d->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d, &press);
    QPoint last = start;
    for (const QPoint &g : globalMoves) {
        QMouseEvent move(QEvent::MouseMove, d->mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d, &move);
        last = g;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, d->mapFromGlobal(last), last, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(d, &release);
}
} // namespace

// The settings window: what each control stores, the address rule on "Sure", the language
// switch of every open window, the release of dialogs and the whiteboard menu's wiring.
class TestSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void checkBoxes_data();
    void checkBoxes();
    void languageSwitchesEveryOpenWindow();
    void sureWithIncompleteAddress_data();
    void sureWithIncompleteAddress();
    void fullAddressTypedOnTheKeyboardIsStored();
    void trainingOffClosesWithoutStoring();
    void boundedDrag();
    void openAndCloseHundredTimes_data();
    void openAndCloseHundredTimes();
    void keyboardGoesWithItsDialog();
    void boardMenuOpensSettings();
    void realClicksThroughXServer();
    void screenshots_data();
    void screenshots();

private:
    SettingsDialog *openDialog();

    TestAppDir *m_dir = nullptr;
};

void TestSettingsDialog::initTestCase()
{
    Globals::initGlobals();
    Globals::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    QFile styleSheet(QStringLiteral(":/resources/qss/default.qss"));
    QVERIFY(styleSheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
}

void TestSettingsDialog::init()
{
    m_dir = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    Globals::loadEnglish();
    QCoreApplication::processEvents();
}

void TestSettingsDialog::cleanup()
{
    closeCurrentPopup();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<SettingsDialog *>(w) || qobject_cast<AboutDialog *>(w))
            w->deleteLater();
    }
    flushDeletes();
    delete m_dir;
    m_dir = nullptr;
}

SettingsDialog *TestSettingsDialog::openDialog()
{
    // As the desk menu does: no parent, shown without waiting.
    auto *d = new SettingsDialog(nullptr);
    d->move(582, 150);
    d->show();
    d->activateWindow();
    if (!QTest::qWaitForWindowExposed(d))
        qWarning("the dialog was not shown");
    return d;
}

void TestSettingsDialog::form()
{
    Settings().setSaveFileDirPath(QStringLiteral("/tmp/boards"));
    const QByteArray before = readFile(m_dir->filePath(QStringLiteral("config.ini")));
    SettingsDialog *d = openDialog();
    // Loading the controls writes nothing back.
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("config.ini"))), before);
    QCOMPARE(d->size(), QSize(756, 665));
    const Qt::WindowFlags flags(0x40800);
    QCOMPARE(d->windowFlags() & flags, flags);
    // Translucent where a compositing manager blends it, else cut to its card.
    QCOMPARE(d->testAttribute(Qt::WA_TranslucentBackground), CompositingManager::isRunning());
    QVERIFY(!d->isModal());
    auto *combo = child<QComboBox>(d, "comboBoxLanguages");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("English"));
    QCOMPARE(combo->itemText(1), QStringLiteral("简体中文"));
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(qobject_cast<QStyledItemDelegate *>(combo->itemDelegate()));
    // The save-folder chooser is built, filled and never shown.
    QCOMPARE(child<QLineEdit>(d, "lineEditFileSaveTo")->text(), QStringLiteral("/tmp/boards"));
    for (const char *name : {"toolButtonBrowse", "lineEditFileSaveTo", "label_2"})
        QVERIFY2(child<QWidget>(d, name)->isHidden(), name);
    // The keyboard is a window of its own aimed at the first field, hidden until asked for.
    VirtualKeyBoard *keyboard = d->virtualKeyBoard();
    QVERIFY(keyboard);
    QVERIFY(keyboard->isWindow());
    QVERIFY(!keyboard->isVisible());
    QCOMPARE(keyboard->targetLineEdit.data(), child<IPAddrLineEdit>(d, "widgetIPLineEdit")->firstLineEdit());
    QCOMPARE(d->windowTitle(), QStringLiteral("Settings"));
    QVERIFY(!d->windowIcon().isNull());
}

void TestSettingsDialog::checkBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<QString>("key");
    // Training rows: whether the address row follows the box; autostart rows: the entry on disk.
    QTest::addColumn<bool>("trainingRow");
    QTest::addColumn<bool>("autostartEntry");
    QTest::newRow("autostart on") << "checkBoxSelfStarting" << false << "IsAppSelfStarting" << false << true;
    QTest::newRow("autostart off") << "checkBoxSelfStarting" << true << "IsAppSelfStarting" << false << true;
    QTest::newRow("training on") << "checkBoxTraining" << false << "IsAppTraining" << true << false;
    QTest::newRow("training off") << "checkBoxTraining" << true << "IsAppTraining" << true << false;
    QTest::newRow("student groups on") << "checkBoxStudent" << false << "IsAppStudents" << false << false;
    QTest::newRow("student groups off") << "checkBoxStudent" << true << "IsAppStudents" << false << false;
}

void TestSettingsDialog::checkBoxes()
{
    QFETCH(QString, box);
    QFETCH(bool, storedBefore);
    QFETCH(QString, key);
    QFETCH(bool, trainingRow);
    QFETCH(bool, autostartEntry);
    // The student box is shown only with training on.
    Globals::storeAppTraining(box == QLatin1String("checkBoxTraining") ? storedBefore : true);
    Globals::storeAppStudents(box == QLatin1String("checkBoxStudent") ? storedBefore : true);
    Globals::setAutoStart(box == QLatin1String("checkBoxSelfStarting") ? storedBefore : false);
    const QString entry = AutoStartEntry::path(QCoreApplication::applicationName());
    QVERIFY(entry.startsWith(m_dir->path()));

    SettingsDialog *d = openDialog();
    auto *check = child<QCheckBox>(d, qPrintable(box));
    QCOMPARE(check->isChecked(), storedBefore);
    const QStringList row{"widgetIPLineEdit", "toolButtonVirtualKeyBoard", "labelTip", "checkBoxStudent"};
    if (trainingRow) {
        for (const QString &name : row)
            QCOMPARE(child<QWidget>(d, qPrintable(name))->isVisible(), storedBefore);
    }

    // A press on the box itself: the choice is stored at once, without "Sure".
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(27, check->height() / 2));
    QCOMPARE(check->isChecked(), !storedBefore);
    QCOMPARE(storedOption(key).toBool(), !storedBefore);
    if (trainingRow) {
        for (const QString &name : row)
            QCOMPARE(child<QWidget>(d, qPrintable(name))->isVisible(), !storedBefore);
    }
    if (autostartEntry) {
        QCOMPARE(QFile::exists(entry), !storedBefore);
        if (!storedBefore)
            QVERIFY(readFile(entry).contains("Exec="));
    }
    QVERIFY(d->isVisible());
}

void TestSettingsDialog::languageSwitchesEveryOpenWindow()
{
    MainWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.boardView->onSettings();
    auto *fromBoard = qobject_cast<SettingsDialog *>(currentPopup());
    QVERIFY(fromBoard);
    SettingsDialog *fromDesk = openDialog();
    auto *styleButton = child<QToolButton>(main.boardView->secBar, "toolButtonStyle");
    QCOMPARE(styleButton->text(), QStringLiteral("Style"));

    // Choose "简体中文" in the list of one dialog, as a finger would.
    auto *combo = child<QComboBox>(fromDesk, "comboBoxLanguages");
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).height(), 55);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(1, 0)).center());
    QTRY_VERIFY(!list->isVisible());

    QCOMPARE(Globals::currentLanguage, int(QLocale::Chinese));
    QCOMPARE(storedOption(QStringLiteral("AppLanguage")).toInt(), int(QLocale::Chinese));
    for (SettingsDialog *d : {fromBoard, fromDesk}) {
        QCOMPARE(child<QLabel>(d, "labelTitle")->text(), QStringLiteral("设置"));
        QCOMPARE(child<QLabel>(d, "labelLanguage")->text(), QStringLiteral("语言:"));
        QCOMPARE(child<QPushButton>(d, "pushButtonSure")->text(), QStringLiteral("确定"));
        QCOMPARE(child<QCheckBox>(d, "checkBoxTraining")->text(), QStringLiteral("实训端"));
        // The language names themselves are never translated.
        QCOMPARE(child<QComboBox>(d, "comboBoxLanguages")->itemText(0), QStringLiteral("English"));
    }
    QTRY_COMPARE(styleButton->text(), QStringLiteral("样式"));
    QCOMPARE(child<QComboBox>(fromBoard, "comboBoxLanguages")->currentIndex(), 0);
    // A dialog opened now starts on the loaded language.
    SettingsDialog *later = openDialog();
    QCOMPARE(child<QComboBox>(later, "comboBoxLanguages")->currentIndex(), 1);

    // Back to English from another dialog, with the keys of the list.
    auto *otherCombo = child<QComboBox>(later, "comboBoxLanguages");
    otherCombo->setFocus();
    QTest::keyClick(otherCombo, Qt::Key_Up);
    QCOMPARE(Globals::currentLanguage, int(QLocale::English));
    for (SettingsDialog *d : {fromBoard, fromDesk, later})
        QCOMPARE(child<QLabel>(d, "labelTitle")->text(), QStringLiteral("Settings"));
    QTRY_COMPARE(styleButton->text(), QStringLiteral("Style"));
}

void TestSettingsDialog::sureWithIncompleteAddress_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("empty") << QStringList{"", "", "", ""};
    QTest::newRow("three fields") << QStringList{"192", "168", "1", ""};
    QTest::newRow("first field missing") << QStringList{"", "168", "1", "10"};
    // Text pasted into a field keeps characters the typing rule would refuse.
    QTest::newRow("pasted letters") << QStringList{"1a2", "168", "1", "10"};
    QTest::newRow("leading zero") << QStringList{"010", "1", "1", "1"};
}

void TestSettingsDialog::sureWithIncompleteAddress()
{
    QFETCH(QStringList, fields);
    Globals::storeAppTraining(true);
    QVERIFY(Globals::storeTrainingIP(QStringLiteral("10.0.0.5")));
    SettingsDialog *d = openDialog();
    QPointer<SettingsDialog> guard(d);
    const QList<QLineEdit *> edits = addressFields(d);
    for (int i = 0; i < 4; ++i)
        edits[i]->setText(fields[i]);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(edits[i]->text(), fields[i]);
    QVERIFY(!fieldFramedRed(edits[0]));
    child<QToolButton>(d, "toolButtonVirtualKeyBoard")->click();
    QVERIFY(d->virtualKeyBoard()->isVisible());
    QSignalSpy sure(d, &SettingsDialog::clickedSureBtn);

    QTest::mouseClick(child<QPushButton>(d, "pushButtonSure"), Qt::LeftButton);
    flushDeletes();
    QVERIFY(guard);
    QVERIFY(d->isVisible());
    QCOMPARE(sure.count(), 1);
    QCOMPARE(storedOption(QStringLiteral("TrainingIP")).toString(), QStringLiteral("10.0.0.5"));
    QVERIFY(!d->virtualKeyBoard()->isVisible());
    for (QLineEdit *e : edits)
        QVERIFY(fieldFramedRed(e));
    QVERIFY(!d->saveTrainingIP());

    // Completed, the address is stored, the frames go and the dialog closes.
    edits[0]->setText(QStringLiteral("172"));
    edits[1]->setText(QStringLiteral("16"));
    edits[2]->setText(QStringLiteral("0"));
    edits[3]->setText(QStringLiteral("9"));
    QTest::mouseClick(child<QPushButton>(d, "pushButtonSure"), Qt::LeftButton);
    QCOMPARE(sure.count(), 2);
    QCOMPARE(storedOption(QStringLiteral("TrainingIP")).toString(), QStringLiteral("172.16.0.9"));
    QVERIFY(!fieldFramedRed(edits[0]));
    QVERIFY(!d->isVisible());
    flushDeletes();
    QVERIFY(guard.isNull());
}

void TestSettingsDialog::fullAddressTypedOnTheKeyboardIsStored()
{
    Globals::storeAppTraining(true);
    SettingsDialog *d = openDialog();
    auto *keyButton = child<QToolButton>(d, "toolButtonVirtualKeyBoard");
    QTest::mouseClick(keyButton, Qt::LeftButton);
    QPointer<VirtualKeyBoard> keyboard = d->virtualKeyBoard();
    QVERIFY(QTest::qWaitForWindowExposed(keyboard));
    // Centred on the screen, just below the dialog.
    QCOMPARE(keyboard->pos(), QPoint(1920 / 2 - keyboard->width() / 2, d->geometry().bottom()));
    // A second press closes it, a third opens it again.
    QTest::mouseClick(keyButton, Qt::LeftButton);
    QVERIFY(!keyboard->isVisible());
    QTest::mouseClick(keyButton, Qt::LeftButton);
    QVERIFY(keyboard->isVisible());

    const QList<QLineEdit *> edits = addressFields(d);
    for (const char *name : {"num1", "num9", "num2", "jh", "num1", "num6", "num8", "jh", "num1"})
        clickKey(keyboard, QLatin1String(name));
    // A field chosen by hand becomes the keyboard's target.
    QTest::mouseClick(edits[3], Qt::LeftButton);
    QCOMPARE(keyboard->targetLineEdit.data(), edits[3]);
    clickKey(keyboard, QStringLiteral("num1"));
    clickKey(keyboard, QStringLiteral("num0"));
    QCOMPARE(edits[2]->text(), QStringLiteral("1"));
    QCOMPARE(edits[3]->text(), QStringLiteral("10"));

    QSignalSpy sure(d, &SettingsDialog::clickedSureBtn);
    QPointer<SettingsDialog> guard(d);
    QTest::mouseClick(child<QPushButton>(d, "pushButtonSure"), Qt::LeftButton);
    QCOMPARE(sure.count(), 1);
    QCOMPARE(Globals::getTrainingIP(), QStringLiteral("192.168.1.10"));
    QVERIFY(!d->isVisible());
    QVERIFY(!keyboard->isVisible());
    flushDeletes();
    QVERIFY(guard.isNull());
    QVERIFY(keyboard.isNull());
}

void TestSettingsDialog::trainingOffClosesWithoutStoring()
{
    Globals::storeAppTraining(true);
    QVERIFY(Globals::storeTrainingIP(QStringLiteral("10.0.0.5")));
    SettingsDialog *d = openDialog();
    const QList<QLineEdit *> edits = addressFields(d);
    QCOMPARE(edits[3]->text(), QStringLiteral("5"));
    edits[3]->setText(QStringLiteral("77"));
    auto *training = child<QCheckBox>(d, "checkBoxTraining");
    QTest::mouseClick(training, Qt::LeftButton, Qt::NoModifier, QPoint(27, training->height() / 2));
    QVERIFY(!child<QWidget>(d, "widgetIPLineEdit")->isVisible());
    QCOMPARE(storedOption(QStringLiteral("IsAppTraining")).toBool(), false);
    QSignalSpy sure(d, &SettingsDialog::clickedSureBtn);
    QTest::mouseClick(child<QPushButton>(d, "pushButtonSure"), Qt::LeftButton);
    QCOMPARE(sure.count(), 1);
    QVERIFY(!d->isVisible());
    QCOMPARE(Globals::getTrainingIP(), QStringLiteral("10.0.0.5"));
}

void TestSettingsDialog::boundedDrag()
{
    SettingsDialog *d = openDialog();
    const QRect area = Globals::primaryScreenAvailableGeometry();
    d->move(400, 200);
    const QPoint background(300, 80); // between the title and the language row
    QCOMPARE(d->childAt(background), nullptr);
    QPoint g = d->mapToGlobal(background);
    dragBackground(d, background, {g + QPoint(30, 10), g + QPoint(100, 40)});
    QCOMPARE(d->pos(), QPoint(500, 240));

    // A move that would take part of the dialog off the screen is not made; the next one
    // counts from where the pointer then is.
    d->move(area.right() - d->width() - 4, 200);
    const QPoint start = d->pos();
    g = d->mapToGlobal(background);
    dragBackground(d, background, {g + QPoint(50, 0), g + QPoint(40, 30)});
    QCOMPARE(d->pos(), start + QPoint(-10, 30));
    QVERIFY(area.contains(d->geometry()));

    // Moves without a press do nothing.
    const QPoint here = d->pos();
    QMouseEvent move(QEvent::MouseMove, QPoint(10, 10), d->mapToGlobal(QPoint(60, 60)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(d, &move);
    QCOMPARE(d->pos(), here);
}

void TestSettingsDialog::openAndCloseHundredTimes_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("whiteboard menu") << "board";
    QTest::newRow("desk menu, closed with the X") << "desk";
    QTest::newRow("desk menu, confirmed") << "sure";
}

void TestSettingsDialog::openAndCloseHundredTimes()
{
    // Each "Settings" makes a new dialog: opening and closing them must not pile them up.
    QFETCH(QString, way);
    MainWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    for (int i = 0; i < 100; ++i) {
        SettingsDialog *d = nullptr;
        if (way == QLatin1String("board")) {
            main.boardView->onSettings();
            d = qobject_cast<SettingsDialog *>(currentPopup());
        } else {
            d = new SettingsDialog(nullptr);
            d->show();
        }
        QVERIFY(d);
        child<QToolButton>(d, "toolButtonVirtualKeyBoard")->click();
        if (way == QLatin1String("sure"))
            child<QPushButton>(d, "pushButtonSure")->click();
        else if (way == QLatin1String("desk") || i % 2)
            child<QToolButton>(d, "toolButtonClose")->click();
        // Otherwise the next "Settings" of the whiteboard replaces it. The event loop runs
        // between two presses of the user.
        flushDeletes();
        QVERIFY(liveWindows<SettingsDialog>() <= 2);
    }
    flushDeletes();
    QVERIFY(liveWindows<SettingsDialog>() <= 1);
    QVERIFY(liveWindows<VirtualKeyBoard>() <= 1);
    closeCurrentPopup();
    flushDeletes();
    QCOMPARE(liveWindows<SettingsDialog>(), 0);
    QCOMPARE(liveWindows<VirtualKeyBoard>(), 0);
}

void TestSettingsDialog::keyboardGoesWithItsDialog()
{
    // A dialog the whiteboard replaces takes its keyboard along; the keyboard never types
    // into fields that are gone.
    MainWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Globals::storeAppTraining(true);
    main.boardView->onSettings();
    auto *first = qobject_cast<SettingsDialog *>(currentPopup());
    QVERIFY(first);
    child<QToolButton>(first, "toolButtonVirtualKeyBoard")->click();
    QPointer<VirtualKeyBoard> keyboard = first->virtualKeyBoard();
    QVERIFY(keyboard->isVisible());
    main.boardView->onSettings();
    QVERIFY(!keyboard || !keyboard->isVisible());
    flushDeletes();
    QVERIFY(keyboard.isNull());

    // Hidden with the whiteboard, the dialog and its keyboard go too.
    auto *second = qobject_cast<SettingsDialog *>(currentPopup());
    QVERIFY(second && second != first);
    child<QToolButton>(second, "toolButtonVirtualKeyBoard")->click();
    keyboard = second->virtualKeyBoard();
    QPointer<SettingsDialog> guard(second);
    main.boardView->hide();
    QVERIFY(!keyboard || !keyboard->isVisible());
    flushDeletes();
    QVERIFY(guard.isNull());
    QVERIFY(keyboard.isNull());
}

void TestSettingsDialog::boardMenuOpensSettings()
{
    MainWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    BoardView *view = main.boardView;
    // The right click's menu; the one before was closed by the touch outside it.
    auto menuItem = [view](const QString &text) -> QToolButton * {
        for (MenuWidget *old : view->findChildren<MenuWidget *>())
            old->close();
        flushDeletes();
        view->onStartRClicked();
        auto *menu = view->findChild<MenuWidget *>();
        if (!menu)
            return nullptr;
        for (QToolButton *b : menu->findChildren<QToolButton *>()) {
            if (b->text().trimmed() == text)
                return b;
        }
        return nullptr;
    };
    QToolButton *settings = menuItem(QStringLiteral("Settings"));
    QVERIFY(settings);
    QTest::mouseClick(settings, Qt::LeftButton);
    QPointer<SettingsDialog> first = qobject_cast<SettingsDialog *>(currentPopup());
    QVERIFY(first);
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QVERIFY(!first->parentWidget());

    // The next "Settings" replaces the dialog before it.
    settings = menuItem(QStringLiteral("Settings"));
    QVERIFY(settings);
    QTest::mouseClick(settings, Qt::LeftButton);
    QPointer<SettingsDialog> second = qobject_cast<SettingsDialog *>(currentPopup());
    QVERIFY(second && second != first);
    flushDeletes();
    QVERIFY(first.isNull());
    QCOMPARE(liveWindows<SettingsDialog>(), 1);

    // "About" takes its place in turn.
    QToolButton *about = menuItem(QStringLiteral("About"));
    QVERIFY(about);
    QTest::mouseClick(about, Qt::LeftButton);
    QVERIFY(qobject_cast<AboutDialog *>(currentPopup()));
    QVERIFY(currentPopup()->isVisible());
    flushDeletes();
    QVERIFY(second.isNull());

    // A press on the board closes the pop-up.
    QPointer<QWidget> aboutDialog = currentPopup();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 500));
    flushDeletes();
    QVERIFY(aboutDialog.isNull());
}

void TestSettingsDialog::realClicksThroughXServer()
{
    // Clicks as the X server delivers them: on a check box, the keyboard button, a key and
    // "Sure" with the address incomplete.
    Globals::storeAppTraining(false);
    SettingsDialog *d = openDialog();
    QVERIFY(QTest::qWaitForWindowActive(d));
    auto click = [](QWidget *w, const QPoint &local) {
        const QPoint g = w->mapToGlobal(local);
        return runXdotool({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "1"});
    };
    auto *training = child<QCheckBox>(d, "checkBoxTraining");
    QVERIFY(click(training, QPoint(27, training->height() / 2)));
    QTRY_VERIFY(training->isChecked());
    QCOMPARE(storedOption(QStringLiteral("IsAppTraining")).toBool(), true);
    QVERIFY(child<QWidget>(d, "widgetIPLineEdit")->isVisible());

    auto *keyButton = child<QToolButton>(d, "toolButtonVirtualKeyBoard");
    QVERIFY(click(keyButton, keyButton->rect().center()));
    VirtualKeyBoard *keyboard = d->virtualKeyBoard();
    QTRY_VERIFY(keyboard->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(keyboard));
    auto *key = keyboard->findChild<QToolButton *>(QStringLiteral("toolButton_num8"));
    QVERIFY(click(key, key->rect().center()));
    const QList<QLineEdit *> edits = addressFields(d);
    QTRY_COMPARE(edits[0]->text(), QStringLiteral("8"));

    QSignalSpy sure(d, &SettingsDialog::clickedSureBtn);
    auto *sureButton = child<QPushButton>(d, "pushButtonSure");
    QVERIFY(click(sureButton, sureButton->rect().center()));
    QTRY_COMPARE(sure.count(), 1);
    QVERIFY(d->isVisible());
    QVERIFY(fieldFramedRed(edits[1]));
    QVERIFY(!keyboard->isVisible());
    QCOMPARE(storedOption(QStringLiteral("TrainingIP")).toString(), QString());
}

void TestSettingsDialog::screenshots_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << false << "settings_dialog_en";
    QTest::newRow("Chinese") << true << "settings_dialog_cn";
}

void TestSettingsDialog::screenshots()
{
    QFETCH(bool, chinese);
    QFETCH(QString, name);
    if (chinese)
        Globals::loadChinese();
    Globals::storeAppTraining(true);
    Globals::storeAppStudents(true);
    Globals::setAutoStart(false);
    QVERIFY(Globals::storeTrainingIP(QStringLiteral("192.168.100.200")));
    SettingsDialog *d = openDialog();
    QCursor::setPos(0, 0);
    QTest::qWait(100);
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    QVERIFY(QDir().mkpath(dir));
    const QImage shot = d->grab().toImage();
    QVERIFY(shot.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    QCOMPARE(shot.size(), QSize(756, 665));
    // The background picture: a white card with transparent corners (without a compositing
    // manager cut off by the window's shape).
    QCOMPARE(shot.pixelColor(380, 90), QColor(Qt::white));
    if (CompositingManager::isRunning())
        QCOMPARE(shot.pixelColor(0, 0).alpha(), 0);
    else
        QVERIFY(!d->mask().contains(QPoint(0, 0)) && d->mask().contains(QPoint(380, 90)));
    // The ticked boxes carry the blue check picture; the unticked one does not.
    const QColor ticked = shot.pixelColor(child<QWidget>(d, "checkBoxTraining")->geometry().topLeft() + QPoint(8, 27));
    const QColor unticked =
        shot.pixelColor(child<QWidget>(d, "checkBoxSelfStarting")->geometry().topLeft() + QPoint(8, 27));
    QVERIFY2(ticked.blue() > 200 && ticked.red() < 120, qPrintable(ticked.name()));
    QVERIFY2(unticked.red() > 200 && unticked.green() > 200, qPrintable(unticked.name()));
    // Every text fits its control.
    for (QLabel *l : d->findChildren<QLabel *>()) {
        if (l->isVisibleTo(d) && !l->text().isEmpty())
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(),
                     qPrintable(QStringLiteral("%1: %2 > %3")
                                    .arg(l->text())
                                    .arg(l->fontMetrics().horizontalAdvance(l->text()))
                                    .arg(l->contentsRect().width())));
    }
    for (QCheckBox *c : d->findChildren<QCheckBox *>())
        QVERIFY2(c->sizeHint().width() <= c->width(), qPrintable(c->text()));

    // The language list open, and the red frames of an incomplete address.
    auto *combo = child<QComboBox>(d, "comboBoxLanguages");
    combo->showPopup();
    QVERIFY(QTest::qWaitForWindowExposed(combo->view()->window()));
    QVERIFY(combo->view()->window()->grab().save(QDir(dir).filePath(name + QStringLiteral("_languages.png"))));
    combo->hidePopup();
    addressFields(d)[3]->clear();
    child<QPushButton>(d, "pushButtonSure")->click();
    QVERIFY(d->grab().save(QDir(dir).filePath(name + QStringLiteral("_incomplete.png"))));
}

int main(int argc, char **argv)
{
    SingleInstanceApplication app(argc, argv);
    TestSettingsDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settingsdialog.moc"
