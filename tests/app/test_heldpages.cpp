// The program itself with its application folder on a small disk of the test's own (tmpfs in a
// mount namespace of the test's own, which the program shares): pages are drawn with the real
// mouse through the X server and left with the New button; the disk fills (by bytes, or by file
// entries) and is emptied again; the program quits through its quit sequence (SIGTERM) and
// starts again. Every page drawn is on the disk then, with its strokes and its picture. Nothing
// else may put a window under the pointer: the test runs alone.
#include "AppResources.h"
#include "BraskoProcesses.h"
#include "FirstBar.h"
#include "MessageBoxCustom.h"
#include "PageListFile.h"
#include "SceneStateFile.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "XWindowTree.h"

#include "ui_FirstBar.h"

#include <QAbstractButton>
#include <QtTest>

#include <csignal>

class TestHeldPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { m_brasko.killAll(); }
    void pagesSurviveAFullDisk_data();
    void pagesSurviveAFullDisk();

private:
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
    QTest::qWait(300);
    QVERIFY(!x11grab(box, QStringLiteral("heldpages_box_%1").arg(fault)).isNull());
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

int main(int argc, char **argv)
{
    return SmallDisk::testMain<TestHeldPages>(argc, argv);
}

#include "test_heldpages.moc"
