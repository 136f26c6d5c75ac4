// The texts Qt itself makes for the program's windows follow the program's language, as its
// own texts do: the day names of the calendars (the board list's "Select date" and the Files
// page's), the picture chooser of the whiteboard (its filter, its labels, its columns whole),
// and no window shows a placeholder title. Each in English and in Chinese, switched as the
// settings switch them; what the X server shows is kept as pictures.
#include "BoardListCalendar.h"
#include "BoardView.h"
#include "CustomCalendarWidget.h"
#include "Globals.h"
#include "MainWidget.h"
#include "SecBar.h"
#include "Settings.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"
#include "TestSupport.h"
#include "VideoFileViewForm.h"
#include "WidgetTestSupport.h"
#include "XWindowTree.h"

#include "ui_SecBar.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {
void switchTo(const QString &language)
{
    if (language == QLatin1String("zh"))
        Globals::loadChinese();
    else
        Globals::loadEnglish();
}

bool isChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    }
    return false;
}

// The day names a calendar shows above its days, Monday first.
QStringList dayNames(QCalendarWidget *calendar)
{
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QStringList names;
    if (!view)
        return names;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        names.append(view->model()->index(0, column).data().toString());
    return names;
}

// The day names of language in the calendar's order and length.
QStringList expectedDayNames(const QString &language, QCalendarWidget *calendar)
{
    const QLocale locale(language == QLatin1String("zh") ? QLocale::Chinese : QLocale::English);
    const QLocale::FormatType format =
        calendar->horizontalHeaderFormat() == QCalendarWidget::SingleLetterDayNames ? QLocale::NarrowFormat
        : calendar->horizontalHeaderFormat() == QCalendarWidget::LongDayNames       ? QLocale::LongFormat
                                                                                     : QLocale::ShortFormat;
    QStringList names;
    for (int i = 0; i < 7; ++i)
        names.append(locale.dayName((calendar->firstDayOfWeek() - 1 + i) % 7 + 1, format));
    return names;
}
} // namespace

class TestLanguageTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void calendarDayNames_data();
    void calendarDayNames();
    void pictureChooser_data();
    void pictureChooser();
    void noPlaceholderTitles_data();
    void noPlaceholderTitles();

private:
    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<MainWidget> m_main;
};

void TestLanguageTexts::initTestCase()
{
    QVERIFY2(XWindowTree().isOpen(), "no connection to the X server");
    Globals::initGlobals();
    m_app.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    // The chooser opens on a folder of the test's own, with a file of a known date.
    QVERIFY(QDir(m_app->path()).mkpath(QStringLiteral("pictures")));
    QFile picture(m_app->filePath(QStringLiteral("pictures/board.png")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    QVERIFY(picture.open(QIODevice::ReadWrite));
    QVERIFY(picture.setFileTime(QDateTime(QDate(2026, 5, 4), QTime(9, 30)), QFileDevice::FileModificationTime));
    picture.close();
    Settings().setInsertPixmapLastOpenedDir(m_app->filePath(QStringLiteral("pictures")));
    Globals::loadEnglish();
    m_main.reset(new MainWidget);
}

void TestLanguageTexts::cleanupTestCase()
{
    m_main.reset();
    Globals::loadEnglish();
}

void TestLanguageTexts::calendarDayNames_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("calendar");
    for (const char *language : {"en", "zh"}) {
        for (const char *calendar : {"select date, made before the switch", "select date, made after the switch",
                                     "files page", "files page, made before the switch"})
            QTest::addRow("%s, %s", language, calendar) << language << calendar;
    }
}

// Made in the other language, a calendar (the board list's or the Files page's) takes the new
// one at the switch; made after it, it has it from the start.
void TestLanguageTexts::calendarDayNames()
{
    QFETCH(QString, language);
    QFETCH(QString, calendar);
    switchTo(language == QLatin1String("zh") ? QStringLiteral("en") : QStringLiteral("zh"));
    std::unique_ptr<BoardListCalendar> before(new BoardListCalendar);
    // The Files page's calendar as the page holds and sizes it.
    std::unique_ptr<VideoFileViewForm> filesBefore(new VideoFileViewForm);
    switchTo(language);
    before->retranslateUI();
    filesBefore->calendar()->retranslateUI();
    std::unique_ptr<QWidget> window;
    QCalendarWidget *shown = nullptr;
    if (calendar.startsWith(QLatin1String("select date, made before"))) {
        shown = before.get();
        window = std::move(before);
    } else if (calendar.startsWith(QLatin1String("select date"))) {
        shown = new BoardListCalendar;
        window.reset(shown);
    } else if (calendar.endsWith(QLatin1String("made before the switch"))) {
        shown = filesBefore->calendar();
        window = std::move(filesBefore);
    } else {
        auto *page = new VideoFileViewForm;
        shown = page->calendar();
        window.reset(page);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QStringList names = dayNames(shown);
    QVERIFY2(names == expectedDayNames(language, shown),
             qPrintable(names.join(QLatin1Char(' ')) + QStringLiteral(" for ") +
                        expectedDayNames(language, shown).join(QLatin1Char(' '))));
    for (const QString &name : names)
        QCOMPARE(isChinese(name), language == QLatin1String("zh"));
    QTest::qWait(100);
    QVERIFY(!x11grab(QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()),
                     QStringLiteral("calendar_%1_%2")
                         .arg(language,
                              calendar.section(QLatin1Char(','), 0, 0).replace(QLatin1Char(' '), QLatin1Char('_'))))
                 .isNull());
}

void TestLanguageTexts::pictureChooser_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("date");
    QTest::newRow("en") << "en" << "Image files (*.jpg *.bmp *.png)" << "Look in:" << "0 bytes" << "5/4/26 9:30 AM";
    QTest::newRow("zh") << "zh" << QString::fromUtf8("图片文件 (*.jpg *.bmp *.png)") << QString::fromUtf8("查找范围：")
                        << QString::fromUtf8("0 字节") << QString::fromUtf8("2026/5/4 上午9:30");
}

// The whiteboard's picture button opens the chooser: its filter and Qt's own labels in the
// program's language, every column of its file list and the names of its side bar whole.
void TestLanguageTexts::pictureChooser()
{
    QFETCH(QString, language);
    QFETCH(QString, filter);
    QFETCH(QString, lookIn);
    QFETCH(QString, size);
    QFETCH(QString, date);
    switchTo(language);
    m_main->switchToBoard();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QString shownFilter, shownLookIn, shownSize, shownDate, why;
    QRect placed;
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            why = QStringLiteral("no file dialog");
            return;
        }
        if (!QTest::qWaitForWindowExposed(dialog))
            why = QStringLiteral("the file dialog is not shown; ");
        QTest::qWait(300);
        shownFilter = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText();
        shownLookIn = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
        placed = dialog->frameGeometry();
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (tree && tree->isVisible()) {
            // The picture of the test's folder, once the list has read it.
            const auto rowOf = [tree] { return tree->model()->match(tree->model()->index(0, 0, tree->rootIndex()), Qt::DisplayRole,
                                                                   QStringLiteral("board.png"), 1, Qt::MatchExactly); };
            if (waitUntil([&] { return !rowOf().isEmpty(); }, 10000)) {
                shownSize = rowOf().first().siblingAtColumn(1).data().toString();
                shownDate = rowOf().first().siblingAtColumn(3).data().toString();
            }
            QHeaderView *header = tree->header();
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
                const int needed = qMax(header->fontMetrics().horizontalAdvance(title),
                                        static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(i));
                const int right = header->sectionViewportPosition(i) + header->sectionSize(i);
                if (header->sectionSize(i) < needed || right > tree->viewport()->width())
                    why += QStringLiteral("column %1 cut (%2 of %3 px, ends at %4 of %5); ")
                               .arg(title)
                               .arg(header->sectionSize(i))
                               .arg(needed)
                               .arg(right)
                               .arg(tree->viewport()->width());
            }
        } else {
            why += QStringLiteral("no file list shown; ");
        }
        auto *side = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
        if (side && side->sizeHintForColumn(0) > side->viewport()->width())
            why += QStringLiteral("side bar cut (%1 of %2 px)")
                       .arg(side->viewport()->width())
                       .arg(side->sizeHintForColumn(0));
        x11grab(placed, QStringLiteral("picture_chooser_") + language);
        dialog->reject();
    });
    m_main->boardView->secBar->ui->toolButtonShape->click();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(shownFilter, filter);
    QCOMPARE(shownLookIn, lookIn);
    QCOMPARE(shownSize, size);
    QCOMPARE(shownDate, date);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("at %1,%2 %3x%4")
                                                     .arg(placed.x())
                                                     .arg(placed.y())
                                                     .arg(placed.width())
                                                     .arg(placed.height())));
    m_main->switchToDesk();
}

void TestLanguageTexts::noPlaceholderTitles_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("zh") << "zh";
}

// A form's placeholder title from the designer is no text of the program: no widget carries it
// (a window shows its title to the window manager; a form made a window later would too).
void TestLanguageTexts::noPlaceholderTitles()
{
    QFETCH(QString, language);
    switchTo(language);
    QStringList found;
    for (QWidget *w : QApplication::allWidgets()) {
        const QString title = w->windowTitle();
        if (title == QLatin1String("Form") || title == QString::fromUtf8("窗体"))
            found.append(QString::fromLatin1(w->metaObject()->className()));
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
}

int main(int argc, char **argv)
{
    // The program's application object: it tells its windows of a language switch.
    SingleInstanceApplication app(argc, argv);
    TestLanguageTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_languagetexts.moc"
