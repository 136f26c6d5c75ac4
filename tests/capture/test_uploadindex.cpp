// The index entries of queued takes: the upload thread tells the recording bar of each take it
// uploaded, and the bar posts the take's entry to the web service; they arrive in queue order.
#include "AppFolder.h"
#include "NetworkAccess.h"
#include "PostedJson.h"
#include "ScreenRecordWidget.h"
#include "TestSupport.h"
#include "UploadRecordThread.h"

#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

namespace {
const char *kKeyId = "BRASKOTESTKEY001";
const char *kSecret = "BraskoTestSecret0123456789wxyz";
const QString kIndexPath = QStringLiteral("/brasko/blackboard/addsingleblackboard");
} // namespace

class TestUploadIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void queuedTakesAreIndexedInQueueOrder();

private:
    UploadRecordInfo makeTake(int n);
    // The video keys of the index entries the web service got, in the order they arrived.
    QStringList indexedVideos() const;

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
};

void TestUploadIndex::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    m_app = new TestAppDir;
    QVERIFY2(m_storage.startObjectStorage(m_store.path(), QLatin1String(kKeyId), QLatin1String(kSecret)),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
    QVERIFY(writeServiceDeployment(m_app->path(), m_storage.baseUrl(), QLatin1String(kKeyId), QLatin1String(kSecret),
                                   m_web.baseUrl()));
}

void TestUploadIndex::cleanupTestCase()
{
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

UploadRecordInfo TestUploadIndex::makeTake(int n)
{
    const QString name = QStringLiteral("2026030910%1").arg(n, 4, 10, QLatin1Char('0'));
    const QString folder = m_app->filePath(QStringLiteral("BraskoSaves/20260309/RecordVideo/"));
    const QString prefix = QStringLiteral("BraskoSaves/20260309/%1/RecordVideo/").arg(AppFolder::deviceId());
    UploadRecordInfo r;
    r.unionId = QStringLiteral("oUnion");
    r.videoName = name + QStringLiteral(".mp4");
    r.imageName = name + QStringLiteral(".jpg");
    r.videoPath = folder + r.videoName;
    r.imagePath = folder + r.imageName;
    r.videoKey = prefix + r.videoName;
    r.imageKey = prefix + r.imageName;
    writeFile(r.videoPath, QByteArray("video ") + name.toUtf8() + QByteArray(3000, 'v'));
    writeFile(r.imagePath, QByteArray("picture ") + name.toUtf8());
    r.fileSize = QFileInfo(r.videoPath).size();
    r.deviceId = AppFolder::deviceId();
    r.videoTime = QString::number(n);
    r.time = name;
    return r;
}

QStringList TestUploadIndex::indexedVideos() const
{
    QStringList out;
    for (const QJsonObject &entry : postedJson(m_web.requestLog(), kIndexPath))
        out << entry.value("video_path").toString();
    return out;
}

// Five takes left queued by an earlier run go up at the start; the web service answers each
// index entry a second late. An entry leaves only once the one before it has its answer (at no
// time has the service more entries than the program has answers, plus the one under way), so
// they arrive in queue order.
void TestUploadIndex::queuedTakesAreIndexedInQueueOrder()
{
    QList<UploadRecordInfo> takes;
    for (int n = 1; n <= 5; ++n)
        takes << makeTake(n);
    QVERIFY(saveUploadRecords(takes));
    QVERIFY(m_web.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 1000}, {"path", kIndexPath}}));

    UploadRecordThread uploader; // the process's, as at start-up
    ScreenRecordWidget bar;
    QSignalSpy answered(NetworkAccess::networkAccessManager, &QNetworkAccessManager::finished);
    uploader.startUpload();
    int ahead = 0; // the most entries the service had beyond the answers
    QVERIFY2(waitUntil(
                 [&] {
                     // The service first: an answer counted later is no earlier than it.
                     const int arrived = indexedVideos().size();
                     ahead = qMax(ahead, arrived - answered.size());
                     return arrived == takes.size() && answered.size() == takes.size();
                 },
                 60000),
             qPrintable(indexedVideos().join(QLatin1Char('\n'))));
    QVERIFY2(ahead <= 1, qPrintable(QString::number(ahead)));
    QStringList expected;
    for (const UploadRecordInfo &t : takes)
        expected << m_storage.baseUrl() + QStringLiteral("/braskosave/") + t.videoKey;
    QCOMPARE(indexedVideos(), expected);
    QVERIFY(uploader.wait(30000));
    QVERIFY(!QFile::exists(UploadRecordThread::queueFilePath()));
}

QTEST_MAIN(TestUploadIndex)
#include "test_uploadindex.moc"
