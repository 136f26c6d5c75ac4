// Folders open through the desktop's opener (a stand-in on PATH records what it is handed):
// the desk menu's entries reach it through clicks on the X server, and an opener that is
// missing or fails is logged and told in a box, in both languages.
#include "BaseScene.h"
#include "BothLanguages.h"
#include "DlbClickButton.h"
#include "Globals.h"
#include "MenuWidget.h"
#include "ModalBoxReader.h"
#include "Screenshots.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"
#include "TestSupport.h"

#include <QDate>
#include <QDesktopServices>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
QPoint centreOf(QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

bool xClick(const QPoint &p, const QString &button)
{
    if (!runXdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}))
        return false;
    QTest::qWait(50);
    return runXdotool({"click", button});
}

} // namespace

class TestFolderOpener : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deskMenuReachesTheOpener_data();
    void deskMenuReachesTheOpener();
    void failureIsLoggedAndTold_data();
    void failureIsLoggedAndTold();
    void failureBoxInBothLanguages();

private:
    void writeOpener(const QString &body);
    QString opened() const { return m_dir->filePath(QStringLiteral("opened")); }

    std::unique_ptr<TestAppDir> m_dir;
    QByteArray m_path;
};

void TestFolderOpener::initTestCase()
{
    Globals::initResources();
    qApp->setStyleSheet(programStyleSheet());
    m_path = qgetenv("PATH");
}

void TestFolderOpener::init()
{
    waitAwayFromMidnight();
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    qputenv("PATH", m_dir->filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + m_path);
}

void TestFolderOpener::cleanup()
{
    qputenv("PATH", m_path);
    m_dir.reset();
}

void TestFolderOpener::writeOpener(const QString &body)
{
    const QString path = m_dir->filePath(QStringLiteral("bin/xdg-open"));
    QVERIFY(writeFile(path, recordingScript(opened(), body)));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestFolderOpener::deskMenuReachesTheOpener_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Open annotation") << 0 << "ScreenMarks";
    QTest::newRow("Open video") << 1 << "RecordVideo";
}

void TestFolderOpener::deskMenuReachesTheOpener()
{
    QFETCH(int, item);
    QFETCH(QString, folder);
    writeOpener(QStringLiteral("exit 0"));
    StartBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTest::qWait(600); // the expand bar's slide
    QVERIFY(xClick(centreOf(bar.toolButtonDesktopStart), QStringLiteral("3")));
    QVERIFY(waitUntil([] { return qobject_cast<MenuWidget *>(QApplication::activePopupWidget()); }, 2000));
    auto *menu = qobject_cast<MenuWidget *>(QApplication::activePopupWidget());
    QVERIFY(xClick(centreOf(menu->findChildren<QToolButton *>().at(item)), QStringLiteral("1")));
    QVERIFY(waitUntil([&] { return QFile::exists(opened()); }, 5000));
    const QString today =
        m_dir->filePath(QStringLiteral("BraskoSaves/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                        QLatin1Char('/') + folder);
    QCOMPARE(readFile(opened()), QUrl::fromLocalFile(today).toEncoded() + '\n');
    QTest::qWait(300);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(appLog(m_dir->path()).isEmpty());
}

void TestFolderOpener::failureIsLoggedAndTold_data()
{
    QTest::addColumn<QString>("opener"); // empty: none installed
    QTest::addColumn<QString>("reason");
    QTest::newRow("no program for folders") << "exit 3"
                                            << "%1 ended with code 3";
    QTest::newRow("the opener crashed") << "kill -SEGV $$"
                                        << "%1 crashed";
    QTest::newRow("no opener installed") << ""
                                         << "no opener (xdg-open) is installed";
}

void TestFolderOpener::failureIsLoggedAndTold()
{
    QFETCH(QString, opener);
    QFETCH(QString, reason);
    if (opener.isEmpty())
        qputenv("PATH", m_dir->filePath(QStringLiteral("bin")).toLocal8Bit());
    else
        writeOpener(opener);
    StartBar bar;
    const QString folder = BaseScene::getMarkDirByDate(QDate::currentDate()).absolutePath();
    ModalBoxReader box;
    bar.onOpenMarkDir();
    QVERIFY(box.wait(kWorkTimeoutMs));
    QCOMPARE(box.texts(), (QStringList{QStringLiteral("Information"), QStringLiteral("The folder could not be opened"),
                                       folder, QStringLiteral("Sure")}));
    const QString line =
        QStringLiteral("Folder %1 not opened: %2")
            .arg(folder, QString(reason).replace(QLatin1String("%1"), m_dir->filePath(QStringLiteral("bin/xdg-open"))));
    QVERIFY2(QString::fromLocal8Bit(appLog(m_dir->path())).contains(line), appLog(m_dir->path()).constData());
}

void TestFolderOpener::failureBoxInBothLanguages()
{
    writeOpener(QStringLiteral("exit 3"));
    const QString folder = BaseScene::getMarkDirByDate(QDate::currentDate()).absolutePath();
    const QMap<QString, QStringList> expected{
        {QStringLiteral("zh"),
         {QStringLiteral("信息"), QStringLiteral("无法打开文件夹"), folder, QStringLiteral("确定")}},
        {QStringLiteral("en"),
         {QStringLiteral("Information"), QStringLiteral("The folder could not be opened"), folder,
          QStringLiteral("Sure")}}};
    QVERIFY(BothLanguages::run([&](const QString &language) {
        ModalBoxReader box(QStringLiteral("folder_not_opened_") + language);
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        QVERIFY(box.wait(kWorkTimeoutMs));
        QCOMPARE(box.texts(), expected.value(language));
    }));
}

int main(int argc, char *argv[])
{
    // The program's application object: it makes the opener the handler of folders.
    SingleInstanceApplication app(argc, argv);
    TestFolderOpener test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_folderopener.moc"
