// The uploads a run leaves waiting, across the program's ends and starts: the program, against
// the local object storage and web service of this user.
#include "BoardScene.h"
#include "BraskoProcesses.h"
#include "NetworkAccess.h"
#include "PageUploadQueue.h"
#include "PostedJson.h"
#include "SharpLineItem.h"
#include "TestSupport.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {
const char *kKeyId = "BRASKOTESTKEY001";
const char *kSecret = "BraskoTestSecret0123456789wxyz";
} // namespace

class TestWaitingUploads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_brasko.killAll(); }
    void waitingPageGoesUpAcrossTheProgramsEnd();

private:
    // The requests the storage got for key, by method.
    int requestsFor(const QString &method, const QString &key) const;
    QProcess *startBrasko(const QString &appDir);
    bool endBrasko(QProcess *brasko, int withinMs);

    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    BraskoProcesses m_brasko;
};

void TestWaitingUploads::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("needs the X display of the test script");
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
}

void TestWaitingUploads::cleanupTestCase()
{
    m_storage.stop();
    m_web.stop();
}

int TestWaitingUploads::requestsFor(const QString &method, const QString &key) const
{
    int n = 0;
    for (const QJsonValue &v : m_storage.requestLog()) {
        const QJsonObject e = v.toObject();
        n += e.value("method").toString() == method && e.value("path").toString().endsWith(key);
    }
    return n;
}

QProcess *TestWaitingUploads::startBrasko(const QString &appDir)
{
    QProcess *brasko = m_brasko.start(appDir);
    return brasko->state() == QProcess::Running ? brasko : nullptr;
}

bool TestWaitingUploads::endBrasko(QProcess *brasko, int withinMs)
{
    return ::kill(pid_t(brasko->processId()), SIGTERM) == 0 && brasko->waitForFinished(withinMs) &&
           brasko->exitStatus() == QProcess::NormalExit && brasko->exitCode() == 0;
}

// A page whose upload an earlier run left waiting goes up as the program starts. The storage
// holds it (its stall time is a minute): the program, told to end, ends at once, and the page
// waits on; at the next start, with the storage answering, it goes up and is indexed, and the
// queue is empty.
void TestWaitingUploads::waitingPageGoesUpAcrossTheProgramsEnd()
{
    TestAppDir dir;
    QVERIFY(writeServiceDeployment(dir.path(), m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   m_web.baseUrl()));
    QVERIFY(m_storage.reset());
    QVERIFY(m_web.reset());
    // The earlier run: a page saved while the storage refused.
    QVERIFY(m_storage.setFault(QJsonObject{{"mode", "status"}, {"status", 503}, {"path", "/braskosave/"}}));
    std::unique_ptr<BoardScene> page(new BoardScene);
    page->setSceneRect(0, 0, 960, 540);
    auto *line = new SharpLineItem();
    line->setPen(QPen(Qt::white, 4));
    line->setPoints({QPointF(100, 100), QPointF(400, 300), QPointF(800, 150)});
    page->addItem(line);
    page->setModified(true);
    page->saveBoardPage();
    QVERIFY(BoardScene::waitForSaves(kWorkTimeoutMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(PageUploadQueue::load().size(), 1);
    const QString key = PageUploadQueue::load().first().imageKey;
    const QString image = page->imageFilePath();

    QVERIFY(m_storage.reset());
    QVERIFY(m_storage.setFault(QJsonObject{{"mode", "hang"}, {"path", "/braskosave/" + key}}));
    QProcess *brasko = startBrasko(dir.path());
    QVERIFY(brasko);
    QVERIFY2(waitUntil([&] { return requestsFor(QStringLiteral("PUT"), key) > 0; }, kWorkTimeoutMs),
             appLog(dir.path()).constData());
    QElapsedTimer ending;
    ending.start();
    // Far below the storage's hold and the transfer's stall time.
    QVERIFY(endBrasko(brasko, 30000));
    QVERIFY2(ending.elapsed() < 30000, qPrintable(QString::number(ending.elapsed())));
    const QByteArray log = appLog(dir.path());
    QVERIFY2(log.contains("stopped at the program's end, it waits in the queue for the next start"), log.constData());
    QVERIFY2(log.contains("quit: the uploads ended"), log.constData());
    QCOMPARE(PageUploadQueue::load().size(), 1);

    QVERIFY(m_storage.reset());
    brasko = startBrasko(dir.path());
    QVERIFY(brasko);
    const QString stored = m_store.filePath(QStringLiteral("braskosave/") + key);
    QVERIFY2(
        waitUntil([&] { return !QFile::exists(PageUploadQueue::filePath()) && readFile(stored) == readFile(image); },
                  kWorkTimeoutMs),
        appLog(dir.path()).constData());
    QVERIFY(waitUntil(
        [&] { return !postedJson(m_web.requestLog(), QStringLiteral("/blackboard/addsingleblackboard")).isEmpty(); },
        kWorkTimeoutMs));
    QCOMPARE(requestsFor(QStringLiteral("PUT"), key), 1);
    QVERIFY(endBrasko(brasko, 30000));
}

QTEST_MAIN(TestWaitingUploads)
#include "test_waitinguploads.moc"
