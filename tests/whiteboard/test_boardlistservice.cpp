// The local web service's cloud board requests (types 9, 10 and 11) over HTTP, answered from
// the index entries it was sent and the objects the object storage holds.
#include "TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestBoardListService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void daysInRange_data();
    void daysInRange();
    void pagesOfADay();
    void onlyStoredPagesAreListed();
    void deletion_data();
    void deletion();

private:
    // Indexes a page (type 5) of user at time; its two objects are stored unless told not.
    QString addPage(const QString &user, const QString &time, const QString &name, bool stored = true);
    QJsonObject post(const QString &path, const QByteArray &form);

    QTemporaryDir m_objects;
    LocalServerProcess m_web;
};

void TestBoardListService::initTestCase()
{
    QVERIFY2(m_web.start(QStringLiteral("web-service"), {"--object-root", m_objects.path()}),
             qPrintable(m_web.output()));
}

void TestBoardListService::init()
{
    QVERIFY(m_web.reset());
    QDir(m_objects.path() + "/braskosave").removeRecursively();
}

QString TestBoardListService::addPage(const QString &user, const QString &time, const QString &name, bool stored)
{
    const QString key = QStringLiteral("/braskosave/BraskoSaves/%1/P-A/%2/%2").arg(time.left(8), name);
    if (stored) {
        writeFile(m_objects.path() + key + ".jpg", "jpg");
        writeFile(m_objects.path() + key + ".xml", "xml");
    }
    const QString url = QStringLiteral("http://127.0.0.1:1") + key;
    const QJsonObject entry{{"device_id", "P-A"}, {"image", url + ".jpg"}, {"xml_path", url + ".xml"},
                            {"unionid", user},    {"type", "1"},           {"time", time},
                            {"file_memory", 3}};
    const HttpResult r = httpRequest("POST", m_web.baseUrl() + "/brasko/blackboard/addsingleblackboard",
                                     QJsonDocument(entry).toJson(), "application/json");
    return r.status == 200 ? url + ".jpg" : QString();
}

QJsonObject TestBoardListService::post(const QString &path, const QByteArray &form)
{
    const HttpResult r =
        httpRequest("POST", m_web.baseUrl() + "/brasko/blackboard/" + path, form, "application/x-www-form-urlencoded");
    return QJsonDocument::fromJson(r.body).object();
}

void TestBoardListService::daysInRange_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QStringList>("days");
    QTest::newRow("range") << QByteArray("end_time=2024-04-30&start_time=2024-02-15&unionid=u1")
                           << QStringList{"2024-02-15", "2024-03-15", "2024-04-30"};
    QTest::newRow("narrow") << QByteArray("end_time=2024-03-15&start_time=2024-03-15&unionid=u1")
                            << QStringList{"2024-03-15"};
    QTest::newRow("other user") << QByteArray("end_time=2024-04-30&start_time=2024-02-15&unionid=u2")
                                << QStringList{"2024-03-15"};
    QTest::newRow("no user") << QByteArray("end_time=2024-04-30&start_time=2024-02-15&unionid=") << QStringList{};
}

void TestBoardListService::daysInRange()
{
    QFETCH(QByteArray, form);
    QFETCH(QStringList, days);
    for (const QString t :
         {"20240214235959", "20240215000000", "20240315101010", "20240315111111", "20240430235959", "20240501000000"})
        QVERIFY(!addPage("u1", t, t.mid(2, 6) + "01").isEmpty());
    QVERIFY(!addPage("u2", "20240315090000", "24031502").isEmpty());
    const QJsonObject answer = post("getCalendarSign", form);
    QCOMPARE(answer.value("code").toInt(-1), 0);
    QStringList got;
    for (const QJsonValue &v : answer.value("data").toArray())
        got << v.toString();
    QCOMPARE(got, days);
}

void TestBoardListService::pagesOfADay()
{
    const QString late = addPage("u1", "20240315120000", "24031502");
    const QString early = addPage("u1", "20240315080000", "24031501");
    addPage("u1", "20240316080000", "24031601");
    // A second entry for the same picture (saved again) keeps one page.
    const QString again = addPage("u1", "20240315120500", "24031502");
    QCOMPARE(again, late);
    QJsonObject answer = post("getQTBlackboardList", "pageNum=1&pageSize=50&search_time=2024-03-15&unionid=u1");
    QCOMPARE(answer.value("code").toInt(-1), 0);
    QJsonObject data = answer.value("data").toObject();
    QCOMPARE(data.value("totalCount").toInt(), 2);
    const QJsonArray pages = data.value("data").toArray();
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages[0].toObject().value("img_path").toString(), early);
    QCOMPARE(pages[0].toObject().value("time").toString(), QStringLiteral("20240315080000"));
    QCOMPARE(pages[1].toObject().value("time").toString(), QStringLiteral("20240315120500"));
    QVERIFY(pages[0].toObject().value("id").isDouble());
    // Paging, and the latest day when no day is given.
    data =
        post("getQTBlackboardList", "pageNum=2&pageSize=1&search_time=2024-03-15&unionid=u1").value("data").toObject();
    QCOMPARE(data.value("data").toArray().size(), 1);
    QCOMPARE(data.value("data").toArray()[0].toObject().value("img_path").toString(), late);
    data = post("getQTBlackboardList", "pageNum=1&pageSize=50&search_time=&unionid=u1").value("data").toObject();
    QCOMPARE(data.value("totalCount").toInt(), 1);
    QCOMPARE(data.value("data").toArray()[0].toObject().value("time").toString(), QStringLiteral("20240316080000"));
    // Nobody else sees them.
    data =
        post("getQTBlackboardList", "pageNum=1&pageSize=50&search_time=2024-03-15&unionid=u9").value("data").toObject();
    QCOMPARE(data.value("totalCount").toInt(), 0);
}

void TestBoardListService::onlyStoredPagesAreListed()
{
    addPage("u1", "20240315080000", "24031501");
    addPage("u1", "20240315090000", "24031502", false);
    const QJsonObject data =
        post("getQTBlackboardList", "pageNum=1&pageSize=50&search_time=2024-03-15&unionid=u1").value("data").toObject();
    QCOMPARE(data.value("totalCount").toInt(), 1);
    QVERIFY(data.value("data").toArray()[0].toObject().value("img_path").toString().endsWith("24031501.jpg"));
}

void TestBoardListService::deletion_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("left");
    QTest::newRow("own page") << "u1" << true << 0 << 0;
    QTest::newRow("another user's page") << "u2" << true << 1 << 1;
    QTest::newRow("no such page") << "u1" << false << 1 << 1;
}

void TestBoardListService::deletion()
{
    QFETCH(QString, user);
    QFETCH(bool, own);
    QFETCH(int, code);
    QFETCH(int, left);
    addPage("u1", "20240315080000", "24031501");
    const QJsonObject day =
        post("getQTBlackboardList", "pageNum=1&pageSize=50&search_time=2024-03-15&unionid=u1").value("data").toObject();
    const qint64 id = qint64(day.value("data").toArray()[0].toObject().value("id").toDouble()) + (own ? 0 : 1000);
    const QJsonObject answer = post("delQtBlackboard", "id=" + QByteArray::number(id) + "&unionid=" + user.toLatin1());
    QCOMPARE(answer.value("code").toInt(-1), code);
    const QJsonObject after =
        post("getQTBlackboardList", "pageNum=1&pageSize=50&search_time=2024-03-15&unionid=u1").value("data").toObject();
    QCOMPARE(after.value("totalCount").toInt(), left);
}

QTEST_GUILESS_MAIN(TestBoardListService)
#include "test_boardlistservice.moc"
