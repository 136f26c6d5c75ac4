#include "AppResources.h"
#include "MessageBoxCustom.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

#include <X11/Xlib.h>

namespace {
enum class Ending { OkButton, CancelButton, CloseButton, CloseCall, WindowSystemClose };

// Opens a two-button box through one of the static functions, ends it as given and returns the answer.
int runBox(bool withSubject, Ending ending)
{
    whenModal([ending](QWidget *box) {
        switch (ending) {
        case Ending::OkButton:
            QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("btn_ok")), Qt::LeftButton);
            break;
        case Ending::CancelButton:
            QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("btn_cancel")), Qt::LeftButton);
            break;
        case Ending::CloseButton:
            QTest::mouseClick(box->findChild<QToolButton *>(QStringLiteral("btn_close")), Qt::LeftButton);
            break;
        case Ending::CloseCall:
            box->close();
            break;
        case Ending::WindowSystemClose: {
            // What the window manager's close request delivers to the window.
            QCloseEvent ev;
            QCoreApplication::sendEvent(box->windowHandle(), &ev);
            break;
        }
        }
    });
    if (withSubject)
        return MessageBoxCustom::showSubjectMessage(
            nullptr, QStringLiteral("Title"), QStringLiteral("Subject"), Qt::AlignCenter, QStringLiteral("Message"),
            Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Yes"), QStringLiteral("No"), 1);
    return MessageBoxCustom::showMessage(nullptr, QStringLiteral("Title"), QStringLiteral("Message"),
                                         QStringLiteral("Yes"), QStringLiteral("No"), 0);
}

struct BoxView
{
    bool cancelVisible = false;
    QColor okFill, okEdge, cancelFill, cancelEdge;
    int okCentreX = 0, cancelCentreX = 0, rowCentreX = 0;
    QString subject, info, title;
    bool subjectVisible = false;
    QRect infoGeometry;
    QFont infoFont;
    int infoWidth = 0;
    bool infoFits = false;
    int subjectPixelSize = 0;
    int subjectTextWidth = 0;
    int subjectWidth = 0;
};

// Reads what an open box shows, then presses OK.
void inspectAndAccept(BoxView *view)
{
    whenModal([view](QWidget *box) {
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("btn_ok"));
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("btn_cancel"));
        auto *subject = box->findChild<QLabel *>(QStringLiteral("label_subject"));
        auto *info = box->findChild<QLabel *>(QStringLiteral("label_info"));
        const QImage okImage = ok->grab().toImage();
        view->okFill = okImage.pixelColor(12, okImage.height() / 2);
        view->okEdge = okImage.pixelColor(0, okImage.height() / 2);
        view->cancelVisible = cancel->isVisible();
        if (view->cancelVisible) {
            const QImage cancelImage = cancel->grab().toImage();
            view->cancelFill = cancelImage.pixelColor(12, cancelImage.height() / 2);
            view->cancelEdge = cancelImage.pixelColor(0, cancelImage.height() / 2);
            view->cancelCentreX = cancel->geometry().center().x();
        }
        view->okCentreX = ok->geometry().center().x();
        view->rowCentreX = ok->parentWidget()->rect().center().x();
        view->title = box->findChild<QLabel *>(QStringLiteral("label_title"))->text();
        view->subject = subject->text();
        view->subjectVisible = subject->isVisible();
        view->subjectPixelSize = subject->font().pixelSize();
        view->subjectTextWidth = subject->fontMetrics().horizontalAdvance(subject->text());
        view->subjectWidth = subject->width();
        view->info = info->text();
        view->infoGeometry = info->geometry();
        view->infoFont = info->font();
        view->infoWidth = info->width();
        view->infoFits = info->heightForWidth(info->width()) <= info->height();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

const QColor kBlue(50, 150, 250);
const QColor kWhite(255, 255, 255);
} // namespace

class TestMessageBoxCustom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void keysDoNotEndTheBox();
    void buttonStyles_data();
    void buttonStyles();
    void wholeMessage_data();
    void wholeMessage();
    void overlongMessageKeepsItsStart();
    void staysAboveOtherWindows();
    void layoutOfTheTwoForms();
    void subjectFitsItsLine_data();
    void subjectFitsItsLine();
    void translations_data();
    void translations();
};

void TestMessageBoxCustom::initTestCase()
{
    AppResources::initResources();
}

void TestMessageBoxCustom::answers_data()
{
    QTest::addColumn<bool>("withSubject");
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("answer");
    for (bool subject : {false, true}) {
        const char *form = subject ? "subject" : "plain";
        QTest::addRow("%s: OK", form) << subject << int(Ending::OkButton) << 0;
        QTest::addRow("%s: cancel", form) << subject << int(Ending::CancelButton) << 1;
        QTest::addRow("%s: close button", form) << subject << int(Ending::CloseButton) << -1;
        QTest::addRow("%s: close()", form) << subject << int(Ending::CloseCall) << -1;
        QTest::addRow("%s: window system", form) << subject << int(Ending::WindowSystemClose) << -1;
    }
}

void TestMessageBoxCustom::answers()
{
    QFETCH(bool, withSubject);
    QFETCH(int, ending);
    QFETCH(int, answer);
    QCOMPARE(runBox(withSubject, Ending(ending)), answer);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMessageBoxCustom::keysDoNotEndTheBox()
{
    bool stillOpen = false;
    whenModal([&stillOpen](QWidget *box) {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(box, Qt::Key(key));
        QCoreApplication::processEvents();
        stillOpen = box->isVisible() && QApplication::activeModalWidget() == box;
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("btn_cancel")), Qt::LeftButton);
    });
    const int answer = MessageBoxCustom::showMessage(nullptr, QStringLiteral("T"), QStringLiteral("M"),
                                                     QStringLiteral("Yes"), QStringLiteral("No"), 0);
    QVERIFY(stillOpen);
    QCOMPARE(answer, 1);
}

void TestMessageBoxCustom::buttonStyles_data()
{
    QTest::addColumn<int>("primary");
    QTest::addColumn<QString>("cancelText");
    QTest::addColumn<bool>("okFilled");
    QTest::addColumn<bool>("cancelFilled");
    QTest::newRow("0, two buttons") << 0 << QStringLiteral("No") << true << false;
    QTest::newRow("1, two buttons") << 1 << QStringLiteral("No") << false << true;
    QTest::newRow("2, two buttons") << 2 << QStringLiteral("No") << false << false;
    QTest::newRow("-1, two buttons") << -1 << QStringLiteral("No") << false << false;
    QTest::newRow("0, one button") << 0 << QString() << true << false;
    QTest::newRow("1, one button") << 1 << QString() << false << false;
}

void TestMessageBoxCustom::buttonStyles()
{
    QFETCH(int, primary);
    QFETCH(QString, cancelText);
    QFETCH(bool, okFilled);
    QFETCH(bool, cancelFilled);
    BoxView view;
    inspectAndAccept(&view);
    QCOMPARE(MessageBoxCustom::showSubjectMessage(nullptr, QStringLiteral("T"), QStringLiteral("S"), Qt::AlignCenter,
                                                  QStringLiteral("M"), Qt::AlignHCenter | Qt::AlignTop,
                                                  QStringLiteral("Yes"), cancelText, primary),
             0);
    // Filled: blue face. Outlined: white face inside a blue edge.
    QVERIFY2(colourNear(view.okFill, okFilled ? kBlue : kWhite), qPrintable(view.okFill.name()));
    QVERIFY2(colourNear(view.okEdge, kBlue, 60), qPrintable(view.okEdge.name()));
    QCOMPARE(view.cancelVisible, !cancelText.isEmpty());
    if (view.cancelVisible) {
        QVERIFY2(colourNear(view.cancelFill, cancelFilled ? kBlue : kWhite), qPrintable(view.cancelFill.name()));
        QVERIFY2(colourNear(view.cancelEdge, kBlue, 60), qPrintable(view.cancelEdge.name()));
        // The pair stands centred: OK left of the middle, cancel right of it, symmetric.
        QVERIFY(qAbs((view.okCentreX + view.cancelCentreX) / 2 - view.rowCentreX) <= 2);
        QVERIFY(view.okCentreX < view.rowCentreX);
    } else {
        QVERIFY2(qAbs(view.okCentreX - view.rowCentreX) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(view.okCentreX).arg(view.rowCentreX)));
    }
}

void TestMessageBoxCustom::wholeMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("smaller");
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    longText += QStringLiteral("END");
    QTest::newRow("short") << QStringLiteral("The folder is empty.") << false;
    QTest::newRow("long") << longText << true;
    QTest::newRow("long path") << QStringLiteral("/home/teacher/").repeated(30) + QStringLiteral("page.jpg") << true;
    QTest::newRow("lines of their own")
        << QStringLiteral("The video file is saved in:\n\r\n/root/Brasko/BraskoSaves/20250314/RecordVideo/"
                          "20250314093015.mp4")
        << false;
}

// A message is shown whole from its start: wrapped (a path anywhere), in a smaller font when the
// label's lines do not hold it at 25 px.
void TestMessageBoxCustom::wholeMessage()
{
    QFETCH(QString, message);
    QFETCH(bool, smaller);
    BoxView view;
    inspectAndAccept(&view);
    MessageBoxCustom::showMessage(nullptr, QStringLiteral("T"), message, QStringLiteral("Yes"), QString(), 0);
    QVERIFY2(!view.info.startsWith(QChar(0x2026)), qPrintable(view.info));
    QString shown = view.info;
    QString whole = message;
    shown.remove(QRegularExpression(QStringLiteral("\\s")));
    whole.remove(QRegularExpression(QStringLiteral("\\s")));
    QCOMPARE(shown, whole);
    if (smaller)
        QVERIFY(view.infoFont.pixelSize() >= 12 && view.infoFont.pixelSize() < 25);
    else
        QCOMPARE(view.infoFont.pixelSize(), 25);
    // Every line within the label's width, all lines within its height.
    const QFontMetrics fm(view.infoFont);
    for (const QString &line : view.info.split(QLatin1Char('\n')))
        QVERIFY2(fm.horizontalAdvance(line.trimmed()) <= view.infoWidth, qPrintable(line));
    QVERIFY2(view.infoFits, qPrintable(view.info));
}

// A message too long even for the smallest font keeps its start and loses its end.
void TestMessageBoxCustom::overlongMessageKeepsItsStart()
{
    const QString message = QStringLiteral("START ") + QStringLiteral("many words in a row ").repeated(200);
    BoxView view;
    inspectAndAccept(&view);
    MessageBoxCustom::showMessage(nullptr, QStringLiteral("T"), message, QStringLiteral("Yes"), QString(), 0);
    QVERIFY2(view.info.startsWith(QStringLiteral("START many")), qPrintable(view.info.left(40)));
    QVERIFY2(view.info.endsWith(QChar(0x2026)), qPrintable(view.info.right(40)));
    QVERIFY(view.infoFits);
}

// Where window w stands among the screen's top windows, from the bottom (-1 when not there).
static int stackingIndex(WId w)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    int index = -1;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == w)
                index = int(i);
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return index;
}

// While the box is open it stays above the program's other windows: a bar shown or raised
// meanwhile (their keep-on-top timers) goes below it again.
void TestMessageBoxCustom::staysAboveOtherWindows()
{
    QWidget bar(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bar.resize(400, 100);
    bool aboveAfterShow = false;
    bool aboveAfterRaise = false;
    bool bypassesWindowManager = false;
    whenModal([&](QWidget *box) {
        QVERIFY(QTest::qWaitForWindowExposed(box, kWorkTimeoutMs));
        bypassesWindowManager = box->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
        bar.move(box->geometry().center() - QPoint(200, 50));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar, kWorkTimeoutMs));
        aboveAfterShow =
            waitUntil([&] { return stackingIndex(box->winId()) > stackingIndex(bar.winId()); }, kWorkTimeoutMs);
        bar.raise();
        drawnOnScreen(); // the X server has taken the raise
        aboveAfterRaise =
            waitUntil([&] { return stackingIndex(box->winId()) > stackingIndex(bar.winId()); }, kWorkTimeoutMs);
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("btn_ok")), Qt::LeftButton);
    });
    MessageBoxCustom::showMessage(nullptr, QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Yes"), QString(),
                                  0);
    // A managed window cannot rise above bars that bypass the window manager.
    QVERIFY(bypassesWindowManager);
    QVERIFY(aboveAfterShow);
    QVERIFY(aboveAfterRaise);
}

void TestMessageBoxCustom::layoutOfTheTwoForms()
{
    BoxView plain;
    inspectAndAccept(&plain);
    MessageBoxCustom::showMessage(nullptr, QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("Yes"),
                                  QString(), 0);
    QCOMPARE(plain.title, QStringLiteral("Title"));
    QVERIFY(!plain.subjectVisible);
    QCOMPARE(plain.infoGeometry, QRect(100, 165, 521, 200));

    BoxView subject;
    inspectAndAccept(&subject);
    MessageBoxCustom::showSubjectMessage(nullptr, QStringLiteral("Title"), QString(), Qt::AlignLeft,
                                         QStringLiteral("Message"), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Yes"),
                                         QString(), 0);
    QVERIFY(subject.subjectVisible);
    QVERIFY(subject.subject.isEmpty());
    QCOMPARE(subject.infoGeometry, QRect(100, 218, 521, 131));
}

void TestMessageBoxCustom::subjectFitsItsLine_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("smaller");
    QTest::newRow("short") << QStringLiteral("Copy failed") << false;
    QTest::newRow("long English") << QStringLiteral("The video has been recorded for two hours, please take a break")
                                  << true;
}

// A subject wider than its line is shown whole in a smaller font; a short one keeps 32 px.
void TestMessageBoxCustom::subjectFitsItsLine()
{
    QFETCH(QString, subject);
    QFETCH(bool, smaller);
    BoxView view;
    inspectAndAccept(&view);
    MessageBoxCustom::showSubjectMessage(nullptr, QStringLiteral("Title"), subject, Qt::AlignCenter,
                                         QStringLiteral("Message"), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Yes"),
                                         QString(), 0);
    QCOMPARE(view.subject, subject);
    QVERIFY2(view.subjectTextWidth <= view.subjectWidth,
             qPrintable(QStringLiteral("%1 > %2").arg(view.subjectTextWidth).arg(view.subjectWidth)));
    if (smaller)
        QVERIFY(view.subjectPixelSize >= 16 && view.subjectPixelSize < 32);
    else
        QCOMPARE(view.subjectPixelSize, 32);
}

void TestMessageBoxCustom::translations_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("English") << QStringLiteral(":/resources/languages/bk_EN.qm") << QStringLiteral("Sure")
                             << QStringLiteral("Cancel");
    QTest::newRow("Chinese") << QStringLiteral(":/resources/languages/bk_CN.qm") << QStringLiteral("确定")
                             << QStringLiteral("取消");
}

void TestMessageBoxCustom::translations()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    MessageBoxCustom box;
    QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("btn_ok"))->text(), ok);
    QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("btn_cancel"))->text(), cancel);
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestMessageBoxCustom)
#include "test_messageboxcustom.moc"
