// What the program keeps is its user's alone once its application object has set the process
// up, in an application folder others may still enter (as an earlier version left it): a saved
// page with a picture the teacher inserted (one every account may read), a screen mark, and the
// dump of a crash of the program itself. Another account on the machine reads none of it.
#include "BaseScene.h"
#include "BoardScene.h"
#include "BraskoProcesses.h"
#include "OtherUser.h"
#include "ResizeablePixmapItem.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"
#include "SharpLineItem.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString octal(mode_t mode)
{
    return QString::number(mode, 8);
}
} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageWithInsertedPicture();
    void screenMark();
    void crashDump();

private:
    // Every file made below folder is 0600, every folder from it up to the application folder
    // 0700, and another account can read none of the files.
    void checkPrivate(const QString &folder, int expectedFiles);

    std::unique_ptr<TestAppDir> m_app;
    BraskoProcesses m_brasko;
};

void TestPrivateFiles::init()
{
    m_app = std::make_unique<TestAppDir>();
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    QVERIFY(chmod(QFile::encodeName(m_app->path()).constData(), 0755) == 0);
}

void TestPrivateFiles::cleanup()
{
    m_brasko.killAll();
    m_app.reset();
}

void TestPrivateFiles::checkPrivate(const QString &folder, int expectedFiles)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    QCOMPARE(files.size(), expectedFiles);
    for (const QString &file : files)
        QVERIFY2(modeOf(file) == 0600, qPrintable(file + QLatin1Char(' ') + octal(modeOf(file))));
    for (QString f = folder; f != m_app->path(); f = QFileInfo(f).path())
        QVERIFY2(modeOf(f) == 0700, qPrintable(f + QLatin1Char(' ') + octal(modeOf(f))));
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    for (const QString &file : files)
        QVERIFY2(!OtherUser::strangerCanRead(file), qPrintable(file));
}

void TestPrivateFiles::pageWithInsertedPicture()
{
    QTemporaryDir pictures;
    QVERIFY(chmod(QFile::encodeName(pictures.path()).constData(), 0755) == 0);
    const QString source = pictures.filePath(QStringLiteral("class photo.png"));
    QImage photo(64, 36, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QVERIFY(photo.save(source));
    QVERIFY(chmod(QFile::encodeName(source).constData(), 0644) == 0);

    BoardScene page;
    page.setId(7);
    page.setCreateTime(QDateTime(QDate(2026, 3, 9), QTime(10, 15)));
    page.setSceneRect(0, 0, 1920, 1080);
    auto *line = new SharpLineItem();
    line->setPen(QPen(Qt::white, 4));
    line->setPoints({QPointF(200, 200), QPointF(900, 600)});
    page.addItem(line);
    auto *picture = new ResizeablePixmapItem();
    picture->setRect(QRectF(0, 0, 160, 90));
    picture->setPixmapFile(source);
    page.addItem(picture);
    SaveBoardPageThread save;
    QSignalSpy stateSaved(&save, &SaveBoardPageThread::stateFileSaved);
    save.setScene(&page);
    save.start();
    QVERIFY(save.wait(20000));
    QCOMPARE(stateSaved.count(), 1);
    QVERIFY(stateSaved.at(0).at(1).toBool());
    // The state, the page's picture and the copy of the inserted picture.
    checkPrivate(BaseScene::getRootDir().filePath(QStringLiteral("20260309")), 3);
}

void TestPrivateFiles::screenMark()
{
    BoardScene mark;
    mark.setSceneRect(0, 0, 320, 200);
    mark.addRect(0, 0, 320, 200, Qt::NoPen, QBrush(Qt::red));
    SaveScreenMarkThread save;
    QSignalSpy saved(&save, &SaveScreenMarkThread::screenMarkSaved);
    save.setMarkScene(&mark);
    save.start();
    QVERIFY(save.wait(20000));
    QCOMPARE(saved.count(), 1);
    QVERIFY(saved.at(0).at(1).toBool());
    checkPrivate(QFileInfo(saved.at(0).at(0).toString()).path(), 1);
}

// The program itself, ended by a fatal signal once it shows its first window: its dump.
void TestPrivateFiles::crashDump()
{
    // Started as the user's session starts it, with his umask (not this process's own).
    const mode_t own = umask(022);
    QProcess *brasko = m_brasko.start(m_app->path());
    umask(own);
    if (BraskoProcesses::visibleWindows(brasko->processId()) < 0)
        QFAIL("needs the X display of the test script to see the program's windows");
    QVERIFY2(waitUntil([&] { return BraskoProcesses::visibleWindows(brasko->processId()) > 0; }, 30000),
             appLog(m_app->path()).constData());
    QVERIFY(::kill(pid_t(brasko->processId()), SIGSEGV) == 0);
    QVERIFY(brasko->waitForFinished(20000));
    QCOMPARE(brasko->exitStatus(), QProcess::CrashExit);
    checkPrivate(m_app->filePath(QStringLiteral("dump")), 1);
}

int main(int argc, char **argv)
{
    // The program's own application object.
    SingleInstanceApplication app(argc, argv);
    TestPrivateFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_privatefiles.moc"
