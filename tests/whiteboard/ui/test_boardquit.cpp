// The board quit by a signal while the object storage takes uploads and never answers: every
// page drawn is on the disk, whole, after the program has ended, and the log names the uploads
// the quit left behind.
#include "BaseScene.h"
#include "PageListFile.h"
#include "SceneState.h"
#include "SceneStateFile.h"
#include "TestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

#include <csignal>

class TestBoardQuit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(); }
    void cleanupTestCase();
    void pagesSurviveAQuitAgainstASilentStorage();

private:
    bool uploadStarted(const QString &page) const;

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
};

static const char *kKeyId = "BRASKOTESTKEY001";
static const char *kSecret = "BraskoTestSecret0123456789wxyz";

void TestBoardQuit::initTestCase()
{
    m_app = new TestAppDir;
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    // Index entries go nowhere: the web service is not there.
    QVERIFY(writeServiceDeployment(m_app->path(), m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   QStringLiteral("http://127.0.0.1:9")));
}

void TestBoardQuit::cleanupTestCase()
{
    m_storage.reset(); // ends the held requests
    m_storage.stop();
    delete m_app;
}

bool TestBoardQuit::uploadStarted(const QString &page) const
{
    for (const QJsonValue &v : m_storage.requestLog()) {
        const QJsonObject e = v.toObject();
        if (e.value("method").toString() == QLatin1String("PUT") &&
            e.value("path").toString().endsWith(QLatin1Char('/') + page + QStringLiteral(".jpg")))
            return true;
    }
    return false;
}

void TestBoardQuit::pagesSurviveAQuitAgainstASilentStorage()
{
    // Every upload of a page is taken and held without an answer (the storage still proves
    // its key first).
    QVERIFY(m_storage.setFault(QJsonObject{{"mode", "hang"}, {"path", "/braskosave/BraskoSaves/"}}));
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_APP_DIR"), m_app->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("LD_PRELOAD"));
    driver.setProcessEnvironment(env);
    driver.start(binDir() + QStringLiteral("/boardquit_driver"), QStringList());
    QVERIFY(driver.waitForStarted(5000));
    QStringList pages;
    QByteArray output;
    QVERIFY2(waitUntil(
                 [&] {
                     output += driver.readAllStandardOutput();
                     return output.contains("ready\n") || driver.state() != QProcess::Running;
                 },
                 30000),
             output.constData());
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("page "))
            pages << QString::fromLatin1(line.mid(5));
    }
    QCOMPARE(pages.size(), 2);
    // The first page's save has its upload held by the storage.
    QVERIFY(waitUntil([&] { return uploadStarted(pages.first()); }, 20000));

    const int logStart = appLog(m_app->path()).size();
    QVERIFY(::kill(pid_t(driver.processId()), SIGTERM) == 0);
    QVERIFY2(driver.waitForFinished(30000), "the quit did not end");
    QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.exitCode(), 0);

    // Both pages are on the disk, whole, and listed.
    const QDir day = BaseScene::getContentDirByDate(QDate::currentDate());
    for (const QString &page : pages) {
        SceneState state;
        QVERIFY2(readSceneStateFile(day.filePath(page + QStringLiteral(".xml")), &state), qPrintable(page));
        QCOMPARE(state.pathItemGroups.size(), 1);
        QVERIFY2(!QImage(day.filePath(page + QStringLiteral(".jpg"))).isNull(), qPrintable(page));
    }
    QStringList listed;
    QVERIFY(PageListFile::readPageListFile(
        day.filePath(QDate::currentDate().toString("yyyyMMdd") + QStringLiteral(".pagelist")), &listed));
    QCOMPARE(listed, pages);
    // The log tells what the quit left: the uploads, not the pages.
    const QString log = QString::fromUtf8(appLog(m_app->path()).mid(logStart));
    for (const QString &page : pages)
        QVERIFY2(log.contains(QStringLiteral("quit: page %1 is written, its upload is left unfinished").arg(page)),
                 qPrintable(log));
}

QTEST_GUILESS_MAIN(TestBoardQuit)
#include "test_boardquit.moc"
