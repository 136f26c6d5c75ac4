#include "BoardFolders.h"
#include "CloudDayAnswer.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// A cloud day answer read into pages: ids, and the local state-file path each page may use.
class TestCloudDayAnswer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_app; }
    void pages_data();
    void pages();
    void recordsBeyondTheAskedAreDropped_data();
    void recordsBeyondTheAskedAreDropped();

private:
    TestAppDir *m_app = nullptr;
};

void TestCloudDayAnswer::initTestCase()
{
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

void TestCloudDayAnswer::pages_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QList<qint64>>("ids");
    // Local path of each page below the day's MyBlackBoard folder, empty for none.
    QTest::addColumn<QStringList>("paths");
    const QByteArray page = "http://h/braskosave/BraskoSaves/20261215/P-1/26121501/26121501.jpg";
    QTest::newRow("one page") << "[{\"id\": 7, \"img_path\": \"" + page + "\", \"time\": \"20261215080000\"}]"
                              << QList<qint64>{7} << QStringList{"26121501.xml"};
    QTest::newRow("same name twice: the second in a folder of its id")
        << "[{\"id\": 7, \"img_path\": \"" + page + "\", \"time\": \"20261215080000\"}, {\"id\": 8, \"img_path\": \"" +
               page + "\", \"time\": \"20261215090000\"}]"
        << QList<qint64>{7, 8} << QStringList{"26121501.xml", "8/26121501.xml"};
    QTest::newRow("id beyond 64 bits, fraction, text") << "[{\"id\": 9.5e122, \"img_path\": \"" + page +
                                                              "\", \"time\": \"20261215080000\"}, {\"id\": 1.5}, "
                                                              "{\"id\": \"12\"}]"
                                                       << QList<qint64>{0, 0, 0} << QStringList{"26121501.xml", "", ""};
    // A double holds no whole number from 2^53 on exactly: such an id may be a neighbour's.
    QTest::newRow("ids around 2^53, negative, zero")
        << "[{\"id\": 9007199254740991, \"img_path\": \"" + page +
               "\", \"time\": \"20261215080000\"},"
               " {\"id\": 9007199254740992}, {\"id\": 9007199254740993}, {\"id\": 1e17}, {\"id\": -3},"
               " {\"id\": 0}]"
        << QList<qint64>{9007199254740991LL, 0, 0, 0, 0, 0} << QStringList{"26121501.xml", "", "", "", "", ""};
    // Page ids from 100 on make names of 9 digits and more.
    const QByteArray big = "http://h/braskosave/BraskoSaves/20261215/P-1/261215100/261215100.jpg";
    const QByteArray biggest = "http://h/braskosave/BraskoSaves/20261215/P-1/2612152147483647/2612152147483647.jpg";
    QTest::newRow("page ids 100 and 2147483647")
        << "[{\"id\": 11, \"img_path\": \"" + big +
               "\", \"time\": \"20261215080000\"}, {\"id\": 12, "
               "\"img_path\": \"" +
               biggest + "\", \"time\": \"20261215090000\"}]"
        << QList<qint64>{11, 12} << QStringList{"261215100.xml", "2612152147483647.xml"};
    QTest::newRow("names that are no page file, a bad time")
        << QByteArray(
               "[{\"id\": 3, \"img_path\": \"http://h/x/../../../etc/passwd.jpg\", \"time\": \"20261215080000\"},"
               " {\"id\": 4, \"img_path\": \"http://h/26121502.jpg\", \"time\": \"bad\"},"
               " {\"id\": 6, \"img_path\": \"http://h/x/12345678901234567.jpg\", \"time\": \"20261215080000\"},"
               " {\"id\": 7, \"img_path\": \"http://h/x/2612150.jpg\", \"time\": \"20261215080000\"}]")
        << QList<qint64>{3, 4, 6, 7} << QStringList{"", "", "", ""};
}

void TestCloudDayAnswer::pages()
{
    QFETCH(QByteArray, records);
    QFETCH(QList<qint64>, ids);
    QFETCH(QStringList, paths);
    const QJsonArray list = QJsonDocument::fromJson(records).array();
    QCOMPARE(list.size(), ids.size());
    const QJsonObject data{{"totalCount", list.size()}, {"data", list}};
    const QList<MyBoardInfo> infos = CloudDayAnswer::read(QVariant(data));
    QCOMPARE(infos.size(), ids.size());
    const QDir day = BoardFolders::getMyBlackBoardDirByDate(QDate(2026, 12, 15));
    for (int i = 0; i < infos.size(); ++i) {
        QCOMPARE(infos.at(i).id, ids.at(i));
        QCOMPARE(infos.at(i).localXmlPath, paths.at(i).isEmpty() ? QString() : day.filePath(paths.at(i)));
    }
}

void TestCloudDayAnswer::recordsBeyondTheAskedAreDropped_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("kept");
    QTest::newRow("the 50 asked for") << 50 << 50;
    QTest::newRow("one more") << 51 << 50;
    QTest::newRow("a hundred thousand") << 100000 << 50;
}

void TestCloudDayAnswer::recordsBeyondTheAskedAreDropped()
{
    QFETCH(int, records);
    QFETCH(int, kept);
    QJsonArray list;
    for (int i = 1; i <= records; ++i) {
        const QString name = QStringLiteral("261215%1").arg(i, 2, 10, QLatin1Char('0'));
        list.append(QJsonObject{
            {"id", i},
            {"img_path", QStringLiteral("http://h/braskosave/BraskoSaves/20261215/P-1/%1/%1.jpg").arg(name)},
            {"time", "20261215080000"}});
    }
    const int logStart = appLog(m_app->path()).size();
    const QList<MyBoardInfo> infos =
        CloudDayAnswer::read(QVariant(QJsonObject{{"totalCount", records}, {"data", list}}));
    QCOMPARE(infos.size(), kept);
    for (int i = 0; i < infos.size(); ++i)
        QCOMPARE(infos.at(i).id, qint64(i + 1));
    const QByteArray log = appLog(m_app->path()).mid(logStart);
    const QByteArray line =
        "cloud day answer: " + QByteArray::number(records - kept) + " records beyond the 50 asked for dropped";
    QCOMPARE(log.contains(line), records > kept);
    QVERIFY(!log.contains("records beyond") || records > kept);
}

QTEST_GUILESS_MAIN(TestCloudDayAnswer)
#include "test_clouddayanswer.moc"
