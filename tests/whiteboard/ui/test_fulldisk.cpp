// A page save on a full disk. The test enters a mount namespace of its own (through a user
// namespace of its own when it runs as an ordinary user) and keeps the pages on a small
// filesystem (tmpfs) mounted there, which it fills up itself: nothing else on the machine sees
// the mount, and it goes with the test. A page save that finds no room is told once in a box,
// in both languages, and is made again once there is room.
#include "AppResources.h"
#include "BoardViewTestSupport.h"
#include "BothLanguages.h"
#include "ModalBoxReader.h"
#include "NetworkAccess.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QStorageInfo>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullDiskIsToldOnce();

private:
    // Writes a file on the small disk until no byte more fits.
    bool fillDisk();
    // Leaves the page on screen for a new page with a stroke, as the new-page button does,
    // and waits for the save of the page left.
    void leavePage();

    QTemporaryDir m_dir;
    QString m_disk;
    bool m_mounted = false;
    TestAppDir *m_app = nullptr;
    BoardView *m_view = nullptr;
    qint64 m_clock = 1000;
};

namespace {
bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.constData(), size_t(text.size())) == text.size();
    close(fd);
    return written;
}

// Before any thread starts: a mount namespace of this process's own, whose mounts reach no
// other namespace.
bool enterOwnMountNamespace()
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
} // namespace

void TestFullDisk::initTestCase()
{
    m_disk = m_dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(m_disk));
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=1m", "brasko-full", m_disk}), 0);
    m_mounted = true;
    const QStorageInfo disk(m_disk);
    QCOMPARE(disk.rootPath(), m_disk);
    QVERIFY(disk.bytesTotal() <= 1024 * 1024);

    AppResources::initResources();
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    Settings().setSaveFileDirPath(m_disk);
    m_view = new BoardView;
    m_view->resize(1920, 1080);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestFullDisk::cleanupTestCase()
{
    delete m_view;
    BoardScene::waitForSaves(10000);
    delete m_app;
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_disk});
}

bool TestFullDisk::fillDisk()
{
    QFile filler(QDir(m_disk).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::Append))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {}
    filler.close();
    return QStorageInfo(m_disk).bytesAvailable() < 4096;
}

void TestFullDisk::leavePage()
{
    m_view->onNewBoard();
    boardviewtest::drawStroke(m_view, 300, &m_clock);
    QVERIFY(BoardScene::waitForSaves(10000));
}

void TestFullDisk::fullDiskIsToldOnce()
{
    const QMap<QString, QStringList> expected{
        {"zh",
         {QString::fromUtf8("保存板书"), QString::fromUtf8("磁盘已满"),
          QString::fromUtf8("板书未能保存:%1 已没有剩余空间。请清理磁盘空间,离开该板书时会再次保存。"),
          QString::fromUtf8("知道了")}},
        {"en",
         {"Save Board", "The disk is full",
          "The page could not be saved: there is no room left in %1. Free some room on the disk; the page is saved "
          "again when you leave it.",
          "Got it"}}};
    const QString dayFolder = BaseScene::getContentDirByDate(QDate::currentDate()).path();
    QVERIFY(dayFolder.startsWith(m_disk));
    QVERIFY(BothLanguages::run([&](const QString &language) {
        m_view->onNewBoard();
        boardviewtest::drawStroke(m_view, 200, &m_clock);
        BoardScene *page = m_view->boardScene();
        const QString picture = page->imageFilePath();
        QVERIFY(fillDisk());

        // Left with no room on the disk: the page is not saved, and the user is told.
        {
            ModalBoxReader reader(QStringLiteral("board_disk_full_%1").arg(language));
            leavePage();
            QVERIFY(reader.wait(5000));
            QStringList texts = expected.value(language);
            texts[2] = texts[2].arg(dayFolder);
            QCOMPARE(reader.texts(), texts);
        }
        QVERIFY(!QFileInfo::exists(picture));
        QVERIFY(page->isModified());
        // Once: the next page that cannot be saved says nothing more.
        {
            ModalBoxReader reader;
            leavePage();
            QVERIFY(!reader.wait(1500));
        }
        // With room again, the page is saved when it is left again.
        QVERIFY(QFile::remove(QDir(m_disk).filePath(QStringLiteral("filler"))));
        m_view->onSceneSelected(page);
        leavePage();
        QVERIFY(!QImage(picture).isNull());
        SceneState state;
        QVERIFY(readSceneStateFile(page->stateFilePath(), &state));
        QCOMPARE(state.pathItemGroups.size(), 1);
        QVERIFY(!page->isModified());
    }));
}

int main(int argc, char **argv)
{
    if (!enterOwnMountNamespace()) {
        std::fprintf(stderr, "no mount namespace of its own: %s\n", std::strerror(errno));
        return 1;
    }
    QApplication app(argc, argv);
    TestFullDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_fulldisk.moc"
