// The program itself with its application folder on a small disk of the test's own (tmpfs in a
// mount namespace of the test's own, which the program shares): pages are drawn with the real
// mouse through the X server and left with the New button; the disk fills (by bytes, or by file
// entries) and is emptied again; the program quits through its quit sequence (SIGTERM, or Quit in
// the desk menu) and starts again. Every page drawn is on the disk then, with its strokes and its
// picture; a page that cannot be written at a quit is asked about (the desk menu) or kept in a
// folder aside on another volume (a signal: in the home the test gives the program) and brought
// back at the next start. The daily log stays whole. Nothing else may put a window under the
// pointer: the test runs alone.
#include "AppResources.h"
#include "BraskoProcesses.h"
#include "FirstBar.h"
#include "MenuWidget.h"
#include "MessageBoxCustom.h"
#include "PageListFile.h"
#include "SceneStateFile.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "XWindowTree.h"

#include "ui_FirstBar.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

#include <csignal>

class TestHeldPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(120); }
    void cleanup() { m_brasko.killAll(); }
    void pagesSurviveAFullDisk_data();
    void pagesSurviveAFullDisk();
    void quitFromTheDeskMenuAsks_data();
    void quitFromTheDeskMenuAsks();
    void signalKeepsThePageAsideForTheNextStart();

private:
    // A page drawn and saved, the disk filled, a page of two strokes drawn and left (its box
    // answered, or left open): the program on a full disk with a page held unsaved.
    QProcess *holdAPage(SmallDisk *disk, const QString &home, bool answerTheBox = true);
    // The page of two strokes kept aside in home (one page, only his, the day's list beside it)
    // and not on the disk; the program on app started again with room: the box says it is back,
    // and it is.
    void keptAsideAndBroughtBack(SmallDisk *disk, const QString &home);
    // Opens the desk (a double click on the board's start button) and its menu (a right click on
    // the start bar's), and chooses Quit.
    bool quitFromTheDeskMenu(qint64 pid);
    // The box of the program's now on the screen, by its size; waits for it.
    QRect waitForBox(qint64 pid);
    static QString windowName(qint64 pid, const QRect &rect);
    // The aside folder a program with home keeps its work in, by its own choice.
    static QString asideIn(const QString &home);
    // Every line of the day's log whole, and the log ending with a line end.
    static bool logWhole(const QString &appDir);
    // Starts the program on appDir and waits for the board with its bar.
    QProcess *startBoard(const QString &appDir);
    // Where the program's window of size is on the screen; empty when it has none.
    static QRect windowOfSize(qint64 pid, const QSize &size);
    static bool drawStroke(int y);
    // Draws strokes on the page on screen and leaves it with the New button.
    bool drawAndLeave(qint64 pid, int strokes);
    static bool click(const QPoint &p);
    // The pages of today's list in appDir with the strokes each holds; a page without a
    // picture counts -1.
    static QList<int> pagesOnDisk(const QString &appDir);

    QTemporaryDir m_dir;
    BraskoProcesses m_brasko;
    // Where the New button and the box's OK button lie in their windows.
    QSize m_barSize;
    QPoint m_newButton;
    QSize m_boxSize;
    int m_okButtonY = 0;
    // The buttons of a box with two (its OK button, here "Go back", and its other), in the box.
    QPoint m_goBackButton;
    QPoint m_quitButton;
    QPoint m_startButton;
    QSize m_menuSize;
    QPoint m_quitItem;
};

void TestHeldPages::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("needs the X display of the test script (xdotool draws through it)");
    QVERIFY(m_dir.isValid());
    // The bar and the box as the program makes them, laid out here without being shown.
    AppResources::initResources();
    QFile styleSheet(QStringLiteral(":/resources/qss/default.qss"));
    QVERIFY(styleSheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    FirstBar bar;
    bar.setAttribute(Qt::WA_DontShowOnScreen);
    bar.show();
    m_barSize = bar.size();
    m_newButton = bar.ui->toolButtonNewBoard->geometry().center();
    MessageBoxCustom box;
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    m_boxSize = box.size();
    auto *ok = box.findChild<QAbstractButton *>(QStringLiteral("btn_ok"));
    QVERIFY(ok);
    m_okButtonY = ok->mapTo(&box, ok->rect().center()).y();
    m_startButton = bar.ui->toolButtonStart->geometry().center();
    // The box with both its buttons, as the quit shows it.
    MessageBoxCustom two;
    two.setAttribute(Qt::WA_DontShowOnScreen);
    auto *cancel = two.findChild<QAbstractButton *>(QStringLiteral("btn_cancel"));
    QVERIFY(cancel);
    cancel->setVisible(true);
    two.show();
    QCOMPARE(two.size(), m_boxSize);
    ok = two.findChild<QAbstractButton *>(QStringLiteral("btn_ok"));
    m_goBackButton = ok->mapTo(&two, ok->rect().center());
    m_quitButton = cancel->mapTo(&two, cancel->rect().center());
    // The desk menu as the start bar makes it: Quit is its fourth entry.
    MenuWidget menu;
    menu.setAttribute(Qt::WA_DontShowOnScreen);
    menu.setFixedSize(291, 310);
    for (const char *entry : {"Open annotation", "Open video", "Settings", "Quit"})
        menu.addItem(QIcon(), QString::fromLatin1(entry), this, SLOT(deleteLater()));
    menu.show();
    m_menuSize = menu.size();
    const QList<QToolButton *> items = menu.findChildren<QToolButton *>();
    QCOMPARE(items.size(), 4);
    m_quitItem = items.last()->geometry().center();
    // The program's own choice of a folder aside: the home the test gives it.
    qunsetenv("XDG_STATE_HOME");
}

QProcess *TestHeldPages::startBoard(const QString &appDir)
{
    QProcess *brasko = m_brasko.start(appDir);
    // The board is up with its bar and the start image is gone.
    const bool up = waitUntil(
        [&] {
            return BraskoProcesses::screenWindows(brasko->processId()) == 1 &&
                   !windowOfSize(brasko->processId(), m_barSize).isEmpty();
        },
        30000);
    if (!up)
        return nullptr;
    QTest::qWait(300);
    return brasko;
}

QRect TestHeldPages::windowOfSize(qint64 pid, const QSize &size)
{
    for (const QRect &r : BraskoProcesses::windowRects(pid)) {
        if (r.size() == size)
            return r;
    }
    return QRect();
}

bool TestHeldPages::drawStroke(int y)
{
    if (!runXdotool({"mousemove", "600", QString::number(y), "mousedown", "1"}))
        return false;
    for (int i = 1; i <= 10; ++i) {
        QTest::qWait(20);
        if (!runXdotool({"mousemove", QString::number(600 + 40 * i), QString::number(y + 5 * i)}))
            return false;
    }
    return runXdotool({"mouseup", "1"});
}

bool TestHeldPages::click(const QPoint &p)
{
    return runXdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

bool TestHeldPages::drawAndLeave(qint64 pid, int strokes)
{
    for (int i = 0; i < strokes; ++i) {
        if (!drawStroke(200 + 150 * i))
            return false;
    }
    QTest::qWait(200);
    const QRect bar = windowOfSize(pid, m_barSize);
    return !bar.isEmpty() && click(bar.topLeft() + m_newButton);
}

QList<int> TestHeldPages::pagesOnDisk(const QString &appDir)
{
    const QDate today = QDate::currentDate();
    const QDir day(QDir(appDir).filePath(QStringLiteral("BraskoSaves/") + today.toString(QStringLiteral("yyyyMMdd"))));
    QStringList names;
    PageListFile::readPageListFile(
        day.filePath(today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pagelist")), &names);
    QList<int> pages;
    for (const QString &name : names) {
        SceneState state;
        if (!QFileInfo::exists(day.filePath(name + QStringLiteral(".xml"))) ||
            !readSceneStateFile(day.filePath(name + QStringLiteral(".xml")), &state))
            continue;
        if (state.pathItemGroups.isEmpty())
            continue; // a new page never drawn on
        const bool picture = !QImage(day.filePath(name + QStringLiteral(".jpg"))).isNull();
        pages.append(picture ? state.pathItemGroups.size() : -1);
    }
    return pages;
}

void TestHeldPages::pagesSurviveAFullDisk_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("no bytes left") << "bytes";
    QTest::newRow("no file entries left") << "entries";
}

void TestHeldPages::pagesSurviveAFullDisk()
{
    QFETCH(QString, fault);
    SmallDisk disk;
    const auto stop = qScopeGuard([this] { m_brasko.killAll(); });
    QVERIFY(disk.mount(m_dir.filePath(fault), 16 * 1024 * 1024, 1000));
    const QString app = disk.path();
    // The board stays on screen at start.
    QVERIFY(writeFile(QDir(app).filePath(QStringLiteral("config.ini")), "[Options]\nIsAppSelfStarting=false\n"));
    QProcess *brasko = startBoard(app);
    QVERIFY(brasko);
    const qint64 pid = brasko->processId();

    // Page 1 is saved.
    QVERIFY(drawAndLeave(pid, 1));
    QVERIFY(waitUntil([&] { return pagesOnDisk(app) == QList<int>{1}; }, 10000));

    // The disk fills: page 2 cannot be saved, and the box says why.
    QVERIFY(fault == QLatin1String("bytes") ? disk.fillBytes() : disk.fillFileEntries());
    QVERIFY(drawAndLeave(pid, 2));
    QRect box;
    QVERIFY(waitUntil(
        [&] {
            box = windowOfSize(pid, m_boxSize);
            return !box.isEmpty();
        },
        10000));
    QVERIFY(
        !x11grabPainted([&] { return box; }, QStringLiteral("heldpages_box_%1").arg(fault), kWorkTimeoutMs).isNull());
    // Its one button lies in its middle.
    QVERIFY(click(box.topLeft() + QPoint(box.width() / 2, m_okButtonY)));
    QVERIFY(waitUntil([&] { return windowOfSize(pid, m_boxSize).isEmpty(); }, 5000));
    // Page 3 cannot be saved either: nothing more is said.
    QVERIFY(drawAndLeave(pid, 3));
    QTest::qWait(1500);
    QVERIFY(windowOfSize(pid, m_boxSize).isEmpty());
    QCOMPARE(pagesOnDisk(app), QList<int>{1});

    // Room again, then the program quits through its quit sequence.
    QVERIFY(disk.empty());
    QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(15000));
    QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brasko->exitCode(), 0);
    const QList<int> drawn{1, 2, 3};
    QCOMPARE(pagesOnDisk(app), drawn);

    // A new start keeps them all.
    brasko = startBoard(app);
    QVERIFY(brasko);
    QVERIFY(::kill(pid_t(brasko->processId()), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(15000));
    QCOMPARE(pagesOnDisk(app), drawn);
    QVERIFY(!appLog(app).contains("it is lost"));
}

QRect TestHeldPages::waitForBox(qint64 pid)
{
    QRect box;
    waitUntil(
        [&] {
            box = windowOfSize(pid, m_boxSize);
            return !box.isEmpty();
        },
        20000);
    QTest::qWait(300);
    return box;
}

QString TestHeldPages::windowName(qint64 pid, const QRect &rect)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(5000);
    for (const QByteArray &id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QString::fromLatin1(id)});
        geometry.waitForFinished(5000);
        const QByteArray size = QByteArray::number(rect.width()) + 'x' + QByteArray::number(rect.height());
        if (!geometry.readAllStandardOutput().contains(size))
            continue;
        QProcess name;
        name.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::fromLatin1(id)});
        name.waitForFinished(5000);
        return QString::fromUtf8(name.readAllStandardOutput().trimmed());
    }
    return QString();
}

QString TestHeldPages::asideIn(const QString &home)
{
    return QDir(home).filePath(QStringLiteral(".local/state/brasko-held"));
}

bool TestHeldPages::logWhole(const QString &appDir)
{
    // A line cut short runs into the next one: a time stamp then stands inside a line.
    const QByteArray log = appLog(appDir);
    static const QRegularExpression stamp(QStringLiteral("<\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d> "));
    if (!log.startsWith('<') || !log.endsWith('\n'))
        return false;
    for (const QByteArray &line : log.split('\n')) {
        const QRegularExpressionMatch m = stamp.match(QString::fromLocal8Bit(line), 1);
        if (m.hasMatch()) {
            qWarning("cut log line: %s", line.constData());
            return false;
        }
    }
    return true;
}

QProcess *TestHeldPages::holdAPage(SmallDisk *disk, const QString &home, bool answerTheBox)
{
    if (!disk->mount(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())), 16 * 1024 * 1024, 1000))
        return nullptr;
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    const QString app = disk->path();
    writeFile(QDir(app).filePath(QStringLiteral("config.ini")), "[Options]\nIsAppSelfStarting=false\n");
    QProcess *brasko = startBoard(app);
    if (!brasko)
        return nullptr;
    const qint64 pid = brasko->processId();
    if (!drawAndLeave(pid, 1) || !waitUntil([&] { return pagesOnDisk(app) == QList<int>{1}; }, 10000))
        return nullptr;
    if (!disk->fillBytes() || !drawAndLeave(pid, 2))
        return nullptr;
    const QRect box = waitForBox(pid);
    if (box.isEmpty())
        return nullptr;
    if (answerTheBox && (!click(box.topLeft() + QPoint(box.width() / 2, m_okButtonY)) ||
                         !waitUntil([&] { return windowOfSize(pid, m_boxSize).isEmpty(); }, 5000)))
        return nullptr;
    return brasko;
}

bool TestHeldPages::quitFromTheDeskMenu(qint64 pid)
{
    if (BraskoProcesses::screenWindows(pid) > 0) {
        const QRect bar = windowOfSize(pid, m_barSize);
        const QPoint start = bar.topLeft() + m_startButton;
        if (bar.isEmpty() || !runXdotool({"mousemove", "--sync", QString::number(start.x()), QString::number(start.y())}) ||
            !runXdotool({"click", "--repeat", "2", "--delay", "80", "1"}) ||
            !waitUntil([&] { return BraskoProcesses::screenWindows(pid) == 0; }, 10000))
            return false;
        QTest::qWait(500); // the expand bar has slid out
    }
    // The start bar's start button at the bottom centre of the screen.
    if (!runXdotool({"mousemove", "--sync", "960", "1021"}) || !runXdotool({"click", "3"}))
        return false;
    QRect menu;
    if (!waitUntil(
            [&] {
                menu = windowOfSize(pid, m_menuSize);
                return !menu.isEmpty();
            },
            10000))
        return false;
    QTest::qWait(200);
    return click(menu.topLeft() + m_quitItem);
}

void TestHeldPages::quitFromTheDeskMenuAsks_data()
{
    QTest::addColumn<bool>("goBack"); // the teacher's answer: go back, else quit
    QTest::newRow("go back, free room, quit: saved where it belongs") << true;
    QTest::newRow("quit: kept aside, back at the next start") << false;
}

// Quit from the desk menu with a page that cannot be written: the box says what and why. The
// teacher goes back, frees room, and the next Quit saves the page where it belongs; or he quits,
// and the page is kept in the folder aside the box names, and comes back at the next start.
void TestHeldPages::quitFromTheDeskMenuAsks()
{
    QFETCH(bool, goBack);
    SmallDisk disk;
    // The program goes before its disk.
    const auto stop = qScopeGuard([this] { m_brasko.killAll(); });
    const QString home = m_dir.filePath(QStringLiteral("menu-home-%1").arg(goBack));
    QProcess *brasko = holdAPage(&disk, home);
    QVERIFY(brasko);
    const qint64 pid = brasko->processId();
    const QString app = disk.path();

    QVERIFY(quitFromTheDeskMenu(pid));
    const QRect box = waitForBox(pid);
    QVERIFY(!box.isEmpty());
    // Its title: the box's own, then the program's name.
    const QString title = windowName(pid, box);
    QVERIFY2(title.startsWith(QStringLiteral("Quit ")) || title.startsWith(QString::fromUtf8("退出 ")), qPrintable(title));
    QVERIFY(!x11grabPainted([&] { return box; }, QStringLiteral("heldpages_quit_box_%1").arg(goBack ? "back" : "quit"),
                            kWorkTimeoutMs)
                 .isNull());
    if (!goBack) {
        QVERIFY(click(box.topLeft() + m_quitButton));
        QVERIFY(brasko->waitForFinished(30000));
        QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
        QCOMPARE(brasko->exitCode(), 0);
        QVERIFY(logWhole(app));
        keptAsideAndBroughtBack(&disk, home);
        return;
    }
    QVERIFY(click(box.topLeft() + m_goBackButton));
    QVERIFY(waitUntil([&] { return windowOfSize(pid, m_boxSize).isEmpty(); }, 5000));
    // Back: the program runs on, on the desk, with the page held.
    QVERIFY(waitUntil([&] { return BraskoProcesses::visibleWindows(pid) >= 1; }, 5000));
    QCOMPARE(brasko->state(), QProcess::Running);
    QCOMPARE(pagesOnDisk(app), QList<int>{1});

    QVERIFY(disk.empty());
    QVERIFY(quitFromTheDeskMenu(pid));
    QVERIFY(brasko->waitForFinished(30000));
    QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brasko->exitCode(), 0);
    QCOMPARE(pagesOnDisk(app), (QList<int>{1, 2}));
    const QByteArray log = appLog(app);
    QVERIFY2(log.contains("quit: the teacher went back to free room"), log.constData());
    QVERIFY2(!log.contains("it is lost"), log.constData());
    // The uploads that wait (the storage is out of reach) ended before the program did.
    QVERIFY2(log.contains("quit: the uploads ended"), log.constData());
    QVERIFY(logWhole(app));
    // Nothing was kept aside: the page was saved where it belongs.
    QVERIFY(!QFileInfo::exists(asideIn(home)) || QDir(asideIn(home)).isEmpty());
}

void TestHeldPages::keptAsideAndBroughtBack(SmallDisk *disk, const QString &home)
{
    const QString app = disk->path();
    QCOMPARE(pagesOnDisk(app), QList<int>{1});
    QVERIFY2(!appLog(app).contains("it is lost"), appLog(app).constData());
    // Only this user may enter the folder aside.
    QCOMPARE(QFile::permissions(asideIn(home)) & (QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QStringList kept;
    QDirIterator it(asideIn(home), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        kept << it.next();
    QCOMPARE(kept.size(), 1);
    // The day's list that could not take the page is kept beside it.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QStringList listed;
    QVERIFY(PageListFile::readPageListFile(QFileInfo(kept.first()).dir().filePath(day + QStringLiteral(".pagelist")),
                                           &listed));
    QVERIFY(listed.contains(QFileInfo(kept.first()).completeBaseName()));

    QVERIFY(disk->empty());
    QProcess *brasko = m_brasko.start(app);
    const qint64 pid = brasko->processId();
    const QRect box = waitForBox(pid);
    QVERIFY(!box.isEmpty());
    const QString title = windowName(pid, box);
    QVERIFY2(title.startsWith(QStringLiteral("Save Board ")) || title.startsWith(QString::fromUtf8("保存板书 ")),
             qPrintable(title));
    // One picture of the box for each way the work was kept.
    QVERIFY(!x11grabPainted([&] { return box; },
                            QStringLiteral("heldpages_back_box_%1").arg(QTest::currentTestFunction()), kWorkTimeoutMs)
                 .isNull());
    QVERIFY(click(box.topLeft() + QPoint(box.width() / 2, m_okButtonY)));
    QVERIFY(waitUntil([&] { return windowOfSize(pid, m_boxSize).isEmpty(); }, 5000));
    QCOMPARE(pagesOnDisk(app), (QList<int>{1, 2}));
    QVERIFY(!QFileInfo::exists(kept.first()));
    const QByteArray log = appLog(app);
    QVERIFY2(log.contains(QStringLiteral("brought back from %1").arg(QFileInfo(kept.first()).path()).toUtf8()),
             log.constData());
    // Its upload waits its turn as a save's does (the services here are out of reach).
    const QString queued = QStringLiteral("held work: upload of page %1.jpg waits in the page upload queue")
                               .arg(QFileInfo(kept.first()).completeBaseName());
    QVERIFY2(log.contains(queued.toUtf8()), qPrintable(queued));
    QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(30000));
    QCOMPARE(pagesOnDisk(app), (QList<int>{1, 2}));
    QVERIFY(logWhole(app));
}

// A signal on a full disk, with the box that told of it still open (the teacher has gone):
// nobody is asked; the page goes to a folder of the user's own on another volume (the home), and
// the next start, with room again, brings it back and says so.
void TestHeldPages::signalKeepsThePageAsideForTheNextStart()
{
    SmallDisk disk;
    const auto stop = qScopeGuard([this] { m_brasko.killAll(); });
    const QString home = m_dir.filePath(QStringLiteral("signal-home"));
    QProcess *brasko = holdAPage(&disk, home, false);
    QVERIFY(brasko);
    const QString app = disk.path();

    QVERIFY(::kill(pid_t(brasko->processId()), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(30000));
    QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brasko->exitCode(), 0);
    QVERIFY(logWhole(app));
    keptAsideAndBroughtBack(&disk, home);
}

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestHeldPages>(argc, argv);
}

#include "test_heldpages.moc"
