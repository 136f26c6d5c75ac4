#include "AppResources.h"
#include "IPAddrLineEdit.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "VirtualKeyBoard.h"
#include "WidgetTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QStringList kLetters = [] {
    QStringList l;
    for (char c = 'a'; c <= 'z'; ++c)
        l << QString(QLatin1Char(c));
    return l;
}();
// Symbol keys with their normal and shifted labels.
struct SymbolKey
{
    const char *name;
    const char *normal;
    const char *shifted;
};
const SymbolKey kSymbols[] = {
    {"dot", "`", "~"},  {"num1", "1", "!"}, {"num2", "2", "@"},  {"num3", "3", "#"},   {"num4", "4", "$"},
    {"num5", "5", "%"}, {"num6", "6", "^"}, {"num7", "7", "&&"}, {"num8", "8", "*"},   {"num9", "9", "("},
    {"num0", "0", ")"}, {"dash", "-", "_"}, {"dd", "=", "+"},    {"leftkh", "[", "{"}, {"rightkh", "]", "}"},
    {"fxg", "\\", "|"}, {"fh", ";", ":"},   {"dyh", "'", "\""},  {"dh", ",", "<"},     {"jh", ".", ">"},
    {"xg", "/", "?"},
};
const QStringList kSilentKeys{"esc", "tab", "enter", "fn", "ctrl", "win", "alt", "ctrl2", "alt2"};

struct KeyboardFixture
{
    QWidget window;
    QLineEdit *target;
    VirtualKeyBoard keyboard;

    KeyboardFixture()
        : target(new QLineEdit(&window))
    {
        window.setGeometry(100, 100, 300, 60);
        target->setGeometry(10, 10, 280, 40);
        window.show();
        keyboard.move(100, 300);
        keyboard.show();
        if (!QTest::qWaitForWindowExposed(&keyboard))
            qWarning("the keyboard was not shown");
        keyboard.targetLineEdit = target;
    }
    QToolButton *key(const QString &name) const
    {
        return keyboard.findChild<QToolButton *>(QStringLiteral("toolButton_") + name);
    }
    void click(const QString &name)
    {
        QToolButton *k = key(name);
        QVERIFY2(k, qPrintable(name));
        QTest::mouseClick(k, Qt::LeftButton);
    }
    void clickAll(const QStringList &names)
    {
        for (const QString &n : names)
            click(n);
    }
    QString label(const QString &name) const { return key(name)->text(); }
};
} // namespace

class TestVirtualKeyBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void window();
    void typing_data();
    void typing();
    void labels_data();
    void labels();
    void silentKeys();
    void noTarget();
    void targetDeleted();
    void followsTheFocusedField();
    void fingerTap();
    void realClick();
    void closeHides();
    void screenshots_data();
    void screenshots();
};

void TestVirtualKeyBoard::initTestCase()
{
    AppResources::initResources();
}

void TestVirtualKeyBoard::window()
{
    VirtualKeyBoard keyboard;
    QVERIFY(keyboard.isWindow());
    const Qt::WindowFlags hints =
        Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint;
    QCOMPARE(keyboard.windowFlags() & hints, hints);
    QVERIFY(!(keyboard.windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(keyboard.size(), QSize(850, 292));
    QCOMPARE(keyboard.findChildren<QToolButton *>().size(), 61);
    QVERIFY(keyboard.targetLineEdit.isNull());
    for (const char *name : {"shift", "shift2", "caps"})
        QVERIFY(keyboard.findChild<QToolButton *>(QStringLiteral("toolButton_") + QLatin1String(name))->isCheckable());
}

void TestVirtualKeyBoard::typing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor"); // -1: the whole text selected
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");
    QTest::newRow("letters") << "" << 0 << QStringList{"h", "e", "l", "l", "o"} << "hello" << 5;
    QTest::newRow("Shift stays down") << "" << 0 << QStringList{"shift", "a", "b"} << "AB" << 2;
    QTest::newRow("second Shift") << "" << 0 << QStringList{"shift2", "q", "w"} << "QW" << 2;
    QTest::newRow("Shift released") << "" << 0 << QStringList{"shift", "a", "shift2", "b"} << "Ab" << 2;
    QTest::newRow("Caps") << "" << 0 << QStringList{"caps", "z", "num1"} << "Z1" << 2;
    QTest::newRow("Shift and Caps") << "" << 0 << QStringList{"caps", "shift", "m", "num1"} << "m!" << 2;
    QTest::newRow("digit row") << "" << 0 << QStringList{"dot",  "num1", "num2", "num3", "num4", "num5", "num6",
                                                         "num7", "num8", "num9", "num0", "dash", "dd"}
                               << "`1234567890-=" << 13;
    QTest::newRow("shifted digit row") << "" << 0
                                       << QStringList{"shift", "dot",  "num1", "num2", "num3", "num4", "num5",
                                                      "num6",  "num7", "num8", "num9", "num0", "dash", "dd"}
                                       << "~!@#$%^&*()_+" << 13;
    QTest::newRow("Caps does not shift digits") << "" << 0 << QStringList{"caps", "num7", "dash"} << "7-" << 2;
    QTest::newRow("symbols") << "" << 0 << QStringList{"leftkh", "rightkh", "fxg", "fh", "dyh", "dh", "jh", "xg"}
                             << "[]\\;',./" << 8;
    QTest::newRow("shifted symbols") << "" << 0
                                     << QStringList{"shift", "leftkh", "rightkh", "fxg", "fh", "dyh", "dh", "jh", "xg"}
                                     << "{}|:\"<>?" << 8;
    QTest::newRow("typing at the cursor") << "ac" << 1 << QStringList{"b"} << "abc" << 2;
    QTest::newRow("Space at the cursor") << "ab" << 1 << QStringList{"space"} << "a b" << 2;
    QTest::newRow("a key replaces the selection") << "abc" << -1 << QStringList{"x"} << "x" << 1;
    QTest::newRow("Back removes the last character") << "abc" << 3 << QStringList{"backspace"} << "ab" << 2;
    QTest::newRow("Back ignores the cursor") << "abc" << 1 << QStringList{"backspace"} << "ab" << 2;
    QTest::newRow("Back on an empty text") << "" << 0 << QStringList{"backspace", "backspace"} << "" << 0;
    QTest::newRow("Back twice") << "10.1" << 0 << QStringList{"backspace", "backspace", "num2"} << "102" << 3;
}

void TestVirtualKeyBoard::typing()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);
    KeyboardFixture f;
    f.target->setText(start);
    if (cursor < 0)
        f.target->selectAll();
    else
        f.target->setCursorPosition(cursor);
    f.clickAll(keys);
    QCOMPARE(f.target->text(), text);
    QCOMPARE(f.target->cursorPosition(), cursorAfter);
}

void TestVirtualKeyBoard::labels_data()
{
    QTest::addColumn<QStringList>("toggles");
    QTest::addColumn<bool>("upperLetters");
    QTest::addColumn<bool>("shiftedSymbols");
    QTest::addColumn<bool>("shiftDown");
    QTest::addColumn<bool>("capsDown");
    QTest::newRow("start") << QStringList{} << false << false << false << false;
    QTest::newRow("Shift") << QStringList{"shift"} << true << true << true << false;
    QTest::newRow("second Shift") << QStringList{"shift2"} << true << true << true << false;
    QTest::newRow("Caps") << QStringList{"caps"} << true << false << false << true;
    QTest::newRow("Shift and Caps") << QStringList{"shift", "caps"} << false << true << true << true;
    QTest::newRow("Shift off again") << QStringList{"shift", "shift2"} << false << false << false << false;
    QTest::newRow("Caps off again") << QStringList{"caps", "caps"} << false << false << false << false;
}

void TestVirtualKeyBoard::labels()
{
    QFETCH(QStringList, toggles);
    QFETCH(bool, upperLetters);
    QFETCH(bool, shiftedSymbols);
    QFETCH(bool, shiftDown);
    QFETCH(bool, capsDown);
    KeyboardFixture f;
    f.clickAll(toggles);
    for (const QString &letter : kLetters)
        QCOMPARE(f.label(letter), upperLetters ? letter.toUpper() : letter);
    for (const SymbolKey &k : kSymbols)
        QCOMPARE(f.label(QLatin1String(k.name)), QString::fromLatin1(shiftedSymbols ? k.shifted : k.normal));
    // Both Shift keys always show the same state.
    QCOMPARE(f.key("shift")->isChecked(), shiftDown);
    QCOMPARE(f.key("shift2")->isChecked(), shiftDown);
    QCOMPARE(f.key("caps")->isChecked(), capsDown);
}

void TestVirtualKeyBoard::silentKeys()
{
    // Keys with longer labels type nothing and change no state, whatever the state.
    for (const QStringList &state : {QStringList{}, QStringList{"shift", "caps"}}) {
        KeyboardFixture f;
        f.clickAll(state);
        f.target->setText(QStringLiteral("ab"));
        f.target->setCursorPosition(1);
        const QStringList labelsBefore = [&f] {
            QStringList l;
            for (QToolButton *k : f.keyboard.findChildren<QToolButton *>())
                l << k->text();
            return l;
        }();
        f.clickAll(kSilentKeys);
        QCOMPARE(f.target->text(), QStringLiteral("ab"));
        QCOMPARE(f.target->cursorPosition(), 1);
        QStringList labelsAfter;
        for (QToolButton *k : f.keyboard.findChildren<QToolButton *>())
            labelsAfter << k->text();
        QCOMPARE(labelsAfter, labelsBefore);
        QCOMPARE(f.key("shift")->isChecked(), !state.isEmpty());
        QCOMPARE(f.key("caps")->isChecked(), !state.isEmpty());
    }
}

void TestVirtualKeyBoard::noTarget()
{
    KeyboardFixture f;
    f.target->setText(QStringLiteral("abc"));
    f.keyboard.targetLineEdit = nullptr;
    for (QToolButton *k : f.keyboard.findChildren<QToolButton *>()) {
        if (!k->isCheckable())
            QTest::mouseClick(k, Qt::LeftButton);
    }
    QCOMPARE(f.target->text(), QStringLiteral("abc"));
}

void TestVirtualKeyBoard::targetDeleted()
{
    // The keyboard can outlive the dialog whose field it types into.
    KeyboardFixture f;
    auto *field = new QLineEdit(&f.window);
    f.keyboard.targetLineEdit = field;
    f.click(QStringLiteral("a"));
    QCOMPARE(field->text(), QStringLiteral("a"));
    delete field;
    f.clickAll({"b", "backspace", "space", "num7"});
    QVERIFY(f.keyboard.targetLineEdit.isNull());
}

void TestVirtualKeyBoard::followsTheFocusedField()
{
    // The owner points the keyboard at whichever address field gets the focus.
    QWidget dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *editor = new IPAddrLineEdit(&dialog);
    layout->addWidget(editor);
    dialog.setGeometry(100, 100, 471, 60);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, kWorkTimeoutMs));
    VirtualKeyBoard keyboard;
    keyboard.targetLineEdit = editor->firstLineEdit();
    connect(editor, &IPAddrLineEdit::focusChange, &keyboard, [&keyboard](QLineEdit *field) {
        field->activateWindow();
        keyboard.targetLineEdit = field;
    });
    keyboard.move(100, 300);
    keyboard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&keyboard, kWorkTimeoutMs));
    auto key = [&keyboard](const QString &name) {
        auto *k = keyboard.findChild<QToolButton *>(QStringLiteral("toolButton_") + name);
        QTest::mouseClick(k, Qt::LeftButton);
    };
    QList<QLineEdit *> fields;
    for (const char *name : {"lineEditAddr1", "lineEditAddr2", "lineEditAddr3", "lineEditAddr4"})
        fields << editor->findChild<QLineEdit *>(QLatin1String(name));

    for (const char *name : {"num1", "num9", "num2", "jh", "num1", "num6", "num8", "jh", "num1", "jh", "num1", "num0"})
        key(QLatin1String(name));
    QCOMPARE(editor->text(), QStringLiteral("192.168.1.10"));
    QCOMPARE(keyboard.targetLineEdit.data(), fields[3]);

    // Back empties the last field, then goes on in the field before.
    for (int i = 0; i < 3; ++i)
        key(QStringLiteral("backspace"));
    QCOMPARE(editor->text(), QString());
    QCOMPARE(fields[3]->text(), QString());
    QCOMPARE(fields[2]->text(), QString());
    QCOMPARE(keyboard.targetLineEdit.data(), fields[1]);

    // A field chosen by hand becomes the target.
    QTest::mouseClick(fields[2], Qt::LeftButton);
    QCOMPARE(keyboard.targetLineEdit.data(), fields[2]);
    key(QStringLiteral("num7"));
    key(QStringLiteral("a"));
    QCOMPARE(fields[2]->text(), QStringLiteral("7"));

    // Three digits in the last field move the focus out of the fields; the keyboard keeps
    // typing there and the field keeps its limit.
    QTest::mouseClick(fields[3], Qt::LeftButton);
    for (const char *name : {"num2", "num5", "num5", "num9"})
        key(QLatin1String(name));
    QCOMPARE(fields[3]->text(), QStringLiteral("255"));
    QCOMPARE(keyboard.targetLineEdit.data(), fields[3]);
    QVERIFY(!fields[3]->hasFocus());
}

void TestVirtualKeyBoard::fingerTap()
{
    // A finger tap on a key types its character once.
    KeyboardFixture f;
    QTouchDevice *device = QTest::createTouchDevice();
    for (const char *name : {"k", "shift", "k", "num7", "backspace"}) {
        QToolButton *k = f.key(QLatin1String(name));
        fingerPress(device, k, k->rect().center());
        fingerRelease(device, k, k->rect().center());
        QTest::qWait(20);
    }
    QCOMPARE(f.target->text(), QStringLiteral("kK"));
    QVERIFY(f.key("shift")->isChecked());
    QVERIFY(f.key("shift2")->isChecked());
}

void TestVirtualKeyBoard::realClick()
{
    // Clicks through the X server, as a mouse or a touch screen driver sends them.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    KeyboardFixture f;
    f.keyboard.raise();
    drawnOnScreen(); // the X server has taken the raise
    for (const char *name : {"caps", "b", "caps", "num0", "space", "esc"}) {
        QToolButton *k = f.key(QLatin1String(name));
        const QPoint centre = k->mapToGlobal(k->rect().center());
        QVERIFY(runXdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}));
        QVERIFY(runXdotool({"click", "1"}));
        // Far enough apart that no two clicks make a double click.
        QTest::qWait(qApp->doubleClickInterval() + 50);
    }
    QCOMPARE(f.target->text(), QStringLiteral("B0 "));
    QVERIFY(!f.key("caps")->isChecked());
}

void TestVirtualKeyBoard::closeHides()
{
    QPointer<VirtualKeyBoard> keyboard = new VirtualKeyBoard;
    keyboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(keyboard, kWorkTimeoutMs));
    QVERIFY(keyboard->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(keyboard);
    QVERIFY(keyboard->isHidden());
    keyboard->show();
    QVERIFY(keyboard->isVisible());
    delete keyboard;
}

void TestVirtualKeyBoard::screenshots_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "virtual_keyboard_en"
                             << "Virtual keyboard";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "virtual_keyboard_cn"
                             << "虚拟键盘";
}

void TestVirtualKeyBoard::screenshots()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    {
        KeyboardFixture f;
        // No key drawn in its hover state.
        QCursor::setPos(0, 0);
        drawnOnScreen(); // the X server has moved the pointer
        QCOMPARE(f.keyboard.windowTitle(), title);
        // No translation changes a key label.
        for (const char *key : {"esc", "backspace", "tab", "caps", "enter", "shift", "shift2", "space", "ctrl", "alt"})
            QCOMPARE(f.label(QLatin1String(key)).size() > 1, true);
        QCOMPARE(f.label("space"), QStringLiteral("Space"));
        QCOMPARE(f.label("backspace"), QStringLiteral("Back"));
        QCOMPARE(f.label("enter"), QStringLiteral("Enter"));
        QVERIFY(keepScreenshot(&f.keyboard, name));
        // Shift down: the shifted row and the blue Shift keys show.
        f.click(QStringLiteral("shift"));
        QCOMPARE(f.label("num7"), QStringLiteral("&&"));
        const QImage shot = f.keyboard.grab().toImage();
        QCOMPARE(shot.size(), QSize(850, 292));
        // Every key lies inside the window.
        for (QToolButton *k : f.keyboard.findChildren<QToolButton *>())
            QVERIFY2(f.keyboard.rect().contains(k->geometry()), qPrintable(k->objectName()));
        const QToolButton *shift = f.key("shift");
        QVERIFY(colourNear(shot.pixelColor(shift->geometry().topLeft() + QPoint(4, 4)), QColor(0, 0, 250)));
        const QToolButton *q = f.key("q");
        QVERIFY(colourNear(shot.pixelColor(q->geometry().topLeft() + QPoint(2, 2)), QColor(51, 51, 51)));
        QVERIFY(colourNear(shot.pixelColor(2, 2), QColor(26, 26, 26)));
        QVERIFY(keepScreenshot(&f.keyboard, name + QStringLiteral("_shift")));
    }
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestVirtualKeyBoard)
#include "test_virtualkeyboard.moc"
