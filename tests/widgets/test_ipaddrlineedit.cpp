#include "AppResources.h"
#include "IPAddrLineEdit.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// "Out of the fields": the focus went to the first dot label.
constexpr int kLabel = 4;
constexpr int kNone = -1;

struct EditorWindow
{
    QWidget window;
    IPAddrLineEdit *editor;
    QList<QLineEdit *> fields;

    EditorWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        editor = new IPAddrLineEdit(&window);
        layout->addWidget(editor);
        for (const char *name : {"lineEditAddr1", "lineEditAddr2", "lineEditAddr3", "lineEditAddr4"})
            fields << editor->findChild<QLineEdit *>(QLatin1String(name));
        window.resize(471, 60);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the editor window was not shown");
    }
    // Field texts written without running the input rule.
    void prefill(const QStringList &texts)
    {
        for (int i = 0; i < 4; ++i) {
            QSignalBlocker block(fields[i]);
            fields[i]->setText(texts.value(i));
        }
    }
    QStringList texts() const
    {
        QStringList t;
        for (const QLineEdit *f : fields)
            t << f->text();
        return t;
    }
    // Index of the field holding the focus, kLabel for the first dot, kNone otherwise.
    int focusIndex() const
    {
        QWidget *f = window.focusWidget();
        if (f && f == editor->findChild<QLabel *>(QStringLiteral("label")))
            return kLabel;
        return fields.indexOf(qobject_cast<QLineEdit *>(f));
    }
    int fieldIndex(const QVariant &arg) const { return fields.indexOf(arg.value<QLineEdit *>()); }
};

// Types keys into whichever widget has the focus, as a keyboard does; '\b' is Backspace.
void typeKeys(QWidget *window, const QString &keys)
{
    for (const QChar c : keys) {
        QWidget *target = window->focusWidget();
        QVERIFY(target);
        if (c == QLatin1Char('\b'))
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}
} // namespace

class TestIPAddrLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typing_data();
    void typing();
    void pasted_data();
    void pasted();
    void setTextAndText_data();
    void setTextAndText();
    void focusRelay();
    void incompleteMarking();
    void screenshots_data();
    void screenshots();
};

void TestIPAddrLineEdit::initTestCase()
{
    AppResources::initResources();
    qRegisterMetaType<QLineEdit *>();
}

void TestIPAddrLineEdit::typing_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("lastSignal");
    QTest::addColumn<QString>("text");
    const QStringList empty{"", "", "", ""};
    QTest::newRow("three digits move on") << empty << 0 << "192" << QStringList{"192", "", "", ""} << 1 << 1 << "";
    QTest::newRow("above 255 is cut") << empty << 0 << "256" << QStringList{"25", "", "", ""} << 0 << kNone << "";
    QTest::newRow("255 stays and moves on") << empty << 0 << "255" << QStringList{"255", "", "", ""} << 1 << 1 << "";
    QTest::newRow("a fourth digit goes on") << empty << 0 << "1921" << QStringList{"192", "1", "", ""} << 1 << 1 << "";
    QTest::newRow("a letter removes itself") << empty << 0 << "1a" << QStringList{"1", "", "", ""} << 0 << kNone << "";
    QTest::newRow("symbols remove themselves")
        << empty << 0 << "7-+ /" << QStringList{"7", "", "", ""} << 0 << kNone << "";
    QTest::newRow("a letter in an empty field keeps the focus")
        << QStringList{"10", "0", "", ""} << 2 << "x" << QStringList{"10", "0", "", ""} << 2 << kNone << "";
    QTest::newRow("a dot moves on") << empty << 0 << "12." << QStringList{"12", "", "", ""} << 1 << 1 << "";
    QTest::newRow("a dot in the empty first field moves on") << empty << 0 << "." << empty << 1 << 1 << "";
    QTest::newRow("a dot in the last field leaves the fields")
        << QStringList{"1", "2", "3", ""} << 3 << "4." << QStringList{"1", "2", "3", "4"} << kLabel << kNone
        << "1.2.3.4";
    QTest::newRow("three digits in the last field leave the fields")
        << QStringList{"1", "2", "3", ""} << 3 << "123" << QStringList{"1", "2", "3", "123"} << kLabel << kNone
        << "1.2.3.123";
    QTest::newRow("emptying a field moves back")
        << QStringList{"10", "0", "5", ""} << 2 << "\b" << QStringList{"10", "0", "", ""} << 1 << 1 << "";
    QTest::newRow("Backspace goes on in the field before")
        << QStringList{"10", "0", "5", "7"} << 3 << "\b\b" << QStringList{"10", "0", "", ""} << 1 << 1 << "";
    QTest::newRow("emptying the first field stays")
        << QStringList{"8", "", "", ""} << 0 << "\b" << empty << 0 << kNone << "";
    QTest::newRow("a whole address with its dots")
        << empty << 0 << "192.168.1.10" << QStringList{"192", "168", "1", "10"} << 3 << 3 << "192.168.1.10";
    QTest::newRow("a whole address of full octets")
        << empty << 0 << "192.168.100.200" << QStringList{"192", "168", "100", "200"} << kLabel << 3
        << "192.168.100.200";
    QTest::newRow("a whole address without dots")
        << empty << 0 << "10010010010" << QStringList{"100", "100", "100", "10"} << 3 << 3 << "100.100.100.10";
    QTest::newRow("a second dot after an octet moves on again")
        << empty << 0 << "1..2" << QStringList{"1", "", "2", ""} << 2 << 2 << "";
}

void TestIPAddrLineEdit::typing()
{
    QFETCH(QStringList, before);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QStringList, after);
    QFETCH(int, focus);
    QFETCH(int, lastSignal);
    QFETCH(QString, text);
    EditorWindow w;
    w.prefill(before);
    w.fields[start]->setFocus(Qt::OtherFocusReason);
    QCOMPARE(w.focusIndex(), start);
    QSignalSpy spy(w.editor, &IPAddrLineEdit::focusChange);
    typeKeys(&w.window, keys);
    QCOMPARE(w.texts(), after);
    QCOMPARE(w.focusIndex(), focus);
    QCOMPARE(spy.isEmpty() ? kNone : w.fieldIndex(spy.last().at(0)), lastSignal);
    QCOMPARE(w.editor->text(), text);
}

void TestIPAddrLineEdit::pasted_data()
{
    QTest::addColumn<QString>("paste");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("focus");
    // Only the last character is checked: 1a2 reads as 0 and stays.
    QTest::newRow("1a2 stays") << "1a2"
                               << "1a2" << 1;
    QTest::newRow("1000 is cut to 100") << "1000"
                                        << "100" << 1;
    QTest::newRow("2999 is cut to 29") << "2999"
                                       << "29" << 0;
    QTest::newRow("digits beyond the int range are cut") << "99999999999"
                                                         << "99" << 0;
    QTest::newRow("a very long number is cut") << QString(30000, QLatin1Char('7')) << "77" << 0;
    QTest::newRow("leading zeros") << "000000000300"
                                   << "00000000030" << 1;
}

void TestIPAddrLineEdit::pasted()
{
    QFETCH(QString, paste);
    QFETCH(QString, kept);
    QFETCH(int, focus);
    EditorWindow w;
    w.fields[0]->setFocus(Qt::OtherFocusReason);
    w.fields[0]->insert(paste);
    QCOMPARE(w.fields[0]->text(), kept);
    QCOMPARE(w.focusIndex(), focus);
}

void TestIPAddrLineEdit::setTextAndText_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    const QStringList before{"1", "2", "3", "4"};
    QTest::newRow("four parts") << "10.0.0.1" << QStringList{"10", "0", "0", "1"} << "10.0.0.1";
    QTest::newRow("full octets") << "192.168.100.200" << QStringList{"192", "168", "100", "200"} << "192.168.100.200";
    QTest::newRow("three parts change nothing") << "10.0.1" << before << "1.2.3.4";
    QTest::newRow("five parts change nothing") << "1.1.1.1.1" << before << "1.2.3.4";
    QTest::newRow("empty changes nothing") << "" << before << "1.2.3.4";
    QTest::newRow("an empty part empties its field") << "9.8.7." << QStringList{"9", "8", "7", ""} << "";
    QTest::newRow("the input rules run on each part") << "300.1x.2.3" << QStringList{"30", "1", "2", "3"} << "30.1.2.3";
}

void TestIPAddrLineEdit::setTextAndText()
{
    QFETCH(QString, ip);
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    EditorWindow w;
    w.prefill({"1", "2", "3", "4"});
    QCOMPARE(w.editor->text(), QStringLiteral("1.2.3.4"));
    w.editor->setText(ip);
    QCOMPARE(w.texts(), fields);
    QCOMPARE(w.editor->text(), text);
}

void TestIPAddrLineEdit::focusRelay()
{
    EditorWindow w;
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window, kWorkTimeoutMs));
    QCOMPARE(w.window.focusWidget(), w.editor->firstLineEdit());
    QCOMPARE(w.editor->firstLineEdit(), w.fields[0]);
    QSignalSpy spy(w.editor, &IPAddrLineEdit::focusChange);
    for (int i : {2, 0, 3, 1}) {
        QTest::mouseClick(w.fields[i], Qt::LeftButton);
        QCOMPARE(w.focusIndex(), i);
        QCOMPARE(w.fieldIndex(spy.last().at(0)), i);
    }
}

void TestIPAddrLineEdit::incompleteMarking()
{
    // The settings dialog marks an incomplete address in red over the program's style sheet.
    qApp->setStyleSheet(programStyleSheet());
    EditorWindow w;
    const QImage plain = w.fields[1]->grab().toImage();
    w.editor->setStyleSheet(QStringLiteral(".IPLineEdit{border: 1px solid #FF0000;}"));
    const QImage marked = w.fields[1]->grab().toImage();
    const int y = marked.height() / 2;
    QVERIFY(!colourNear(plain.pixelColor(0, y), Qt::red, 40));
    QVERIFY(colourNear(marked.pixelColor(0, y), Qt::red, 40));
    QVERIFY(colourNear(marked.pixelColor(marked.width() - 1, y), Qt::red, 40));
    w.editor->setStyleSheet(QString());
    QVERIFY(!colourNear(w.fields[1]->grab().toImage().pixelColor(0, y), Qt::red, 40));
    qApp->setStyleSheet(QString());
}

void TestIPAddrLineEdit::screenshots_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "ip_address_editor_en";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "ip_address_editor_cn";
}

void TestIPAddrLineEdit::screenshots()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, name);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    qApp->setStyleSheet(programStyleSheet());
    {
        // Its place in the settings dialog is 471 x 50.
        QWidget window;
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        auto *editor = new IPAddrLineEdit(&window);
        editor->setGeometry(0, 0, 471, 50);
        window.resize(471, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWorkTimeoutMs));
        editor->setText(QStringLiteral("192.168.100.200"));
        QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("label_4"))->text(), QStringLiteral("IP："));
        QVERIFY(keepScreenshot(editor, name));
    }
    qApp->setStyleSheet(QString());
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestIPAddrLineEdit)
#include "test_ipaddrlineedit.moc"
