#include "Logger.h"
#include "NetworkAccess.h"
#include "NetworkManager.h"
#include "TestSupport.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Not a slot: the request type of the board index entry, sent through doRequest.
const char *const kIndexEntry = "doRequest(AddBlackBoard)";
} // namespace

// The web service client against the local web service: the exact bytes of
// every request type and the outcome of each kind of answer.
class TestNetworkManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestBodies_data();
    void requestBodies();
    void urlOfUnknownType();
    void answers_data();
    void answers();
    void personalAnswersAreNotLogged_data();
    void personalAnswersAreNotLogged();
    void largeAnswers_data();
    void largeAnswers();
    void answersBoundedByWhatIsHeld_data();
    void answersBoundedByWhatIsHeld();

private:
    struct Outcome
    {
        int emitted = 0;
        int code = 0;
        QString msg;
        QVariant data;
    };
    // slot: a slot of the manager taking param, or kIndexEntry: the board index entry, which only
    // the ordered queue sends (doRequest with AddBlackBoard).
    Outcome send(const char *slot, const QVariant &param);
    QString newLogText() const;

    TestAppDir *m_app = nullptr;
    LocalServerProcess m_server;
    qint64 m_logStart = 0;
};

void TestNetworkManager::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // the log echo
    m_app = new TestAppDir;
    // The other services: none.
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    QVERIFY2(m_server.start(QStringLiteral("web-service")), qPrintable(m_server.output()));
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), m_server.baseUrl());
    ini.sync();
    NetworkManager::setRequestTimeoutMs(1500);
}

void TestNetworkManager::cleanupTestCase()
{
    m_server.stop();
    delete m_app;
}

void TestNetworkManager::init()
{
    QVERIFY(m_server.reset());
    m_logStart = appLog(m_app->path()).size();
}

QString TestNetworkManager::newLogText() const
{
    return QString::fromLocal8Bit(appLog(m_app->path()).mid(int(m_logStart)));
}

TestNetworkManager::Outcome TestNetworkManager::send(const char *slot, const QVariant &param)
{
    NetworkManager manager;
    QSignalSpy spy(&manager, &NetworkManager::requestFinished);
    bool invoked = true;
    if (qstrcmp(slot, kIndexEntry) == 0)
        manager.doRequest(NetworkManager::AddBlackBoard, param.toJsonObject());
    else
        invoked = param.userType() == QMetaType::QJsonObject
                      ? QMetaObject::invokeMethod(&manager, slot, Q_ARG(QJsonObject, param.toJsonObject()))
                      : QMetaObject::invokeMethod(&manager, slot, Q_ARG(QVariantMap, param.toMap()));
    Outcome o;
    if (!invoked)
        return o;
    waitUntil([&] { return spy.count() > 0; }, 8000);
    QTest::qWait(50); // a second emission would arrive now
    o.emitted = spy.count();
    if (!spy.isEmpty()) {
        o.code = spy.at(0).at(0).toInt();
        o.msg = spy.at(0).at(1).toString();
        o.data = spy.at(0).at(2).value<QVariant>();
    }
    return o;
}

void TestNetworkManager::requestBodies_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QVariant>("param");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code"); // the service's answer: it deletes only a page the user has

    const QByteArray form = "application/x-www-form-urlencoded";
    QTest::newRow("1 latest version, empty form") << QByteArray("getLatestVersion") << QVariant(QVariantMap())
                                                  << "/brasko/version/getnewversion" << form << QByteArray() << 0;
    QTest::newRow("6 user information") << QByteArray("getUserInfo") << QVariant(QVariantMap{{"unionid", "u1"}})
                                        << "/brasko/weixin/getwxinfobywxid" << form << QByteArray("unionid=u1") << 0;
    QTest::newRow("9 calendar, keys in ascending order")
        << QByteArray("getMyBlackBoardOffCalendar")
        << QVariant(QVariantMap{{"unionid", "u1"}, {"start_time", "2026-12-01"}, {"end_time", "2026-12-31"}})
        << "/brasko/blackboard/getCalendarSign" << form
        << QByteArray("end_time=2026-12-31&start_time=2026-12-01&unionid=u1") << 0;
    QTest::newRow("10 board list, empty value kept")
        << QByteArray("getMyBlackBoardList")
        << QVariant(QVariantMap{{"pageNum", "1"}, {"pageSize", "50"}, {"search_time", ""}, {"unionid", "u1"}})
        << "/brasko/blackboard/getQTBlackboardList" << form
        << QByteArray("pageNum=1&pageSize=50&search_time=&unionid=u1") << 0;
    QTest::newRow("11 delete, number value")
        << QByteArray("deleteMyBlackBoard") << QVariant(QVariantMap{{"unionid", "u1"}, {"id", 42}})
        << "/brasko/blackboard/delQtBlackboard" << form << QByteArray("id=42&unionid=u1") << 1;
    QTest::newRow("blank, ampersand and equals cannot add a field")
        << QByteArray("deleteMyBlackBoard") << QVariant(QVariantMap{{"id", "a b&unionid=x"}, {"unionid", "u1"}})
        << "/brasko/blackboard/delQtBlackboard" << form << QByteArray("id=a%20b%26unionid%3Dx&unionid=u1") << 1;
    QTest::newRow("UTF-8 bytes percent-encoded")
        << QByteArray("getUserInfo") << QVariant(QVariantMap{{QString::fromUtf8("名"), QString::fromUtf8("老师~.-_")}})
        << "/brasko/weixin/getwxinfobywxid" << form << QByteArray("%E5%90%8D=%E8%80%81%E5%B8%88~.-_") << 0;

    QJsonObject page{{"device_id", "P-1"}, {"image", "http://h/k.jpg"}, {"file_memory", 123}, {"type", "1"}};
    QTest::newRow("5 index entry, indented JSON")
        << QByteArray(kIndexEntry) << QVariant(page) << "/brasko/blackboard/addsingleblackboard"
        << QByteArray("application/json")
        << QByteArray("{\n    \"device_id\": \"P-1\",\n    \"file_memory\": 123,\n    \"image\": \"http://h/k.jpg\",\n"
                      "    \"type\": \"1\"\n}\n")
        << 0;
}

void TestNetworkManager::requestBodies()
{
    QFETCH(QByteArray, slot);
    QFETCH(QVariant, param);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, code);

    const Outcome o = send(slot.constData(), param);
    QCOMPARE(o.emitted, 1);
    QCOMPARE(o.code, code);
    const QJsonArray log = m_server.requestLog();
    QCOMPARE(log.size(), 1);
    const QJsonObject entry = log.at(0).toObject();
    QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(entry.value("path").toString(), path);
    QCOMPARE(entry.value("query").toString(), QString());
    QCOMPARE(entry.value("headers").toObject().value("Content-Type").toString().toLatin1(), contentType);
    QCOMPARE(LocalServerProcess::body(entry), body);
}

void TestNetworkManager::urlOfUnknownType()
{
    NetworkManager manager;
    QCOMPARE(manager.getUrlByRequestType(NetworkManager::RequestType(2)), QString());
    QCOMPARE(manager.getUrlByRequestType(NetworkManager::GetMyBlackBoardList),
             m_server.baseUrl() + QStringLiteral("/brasko/blackboard/getQTBlackboardList"));
}

void TestNetworkManager::answers_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("script"); // reply to script, or {"fault": {...}}
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QStringList>("logged");

    const QString version = QStringLiteral("/brasko/version/getnewversion");
    const QString list = QStringLiteral("/brasko/blackboard/getQTBlackboardList");
    const QString calendar = QStringLiteral("/brasko/blackboard/getCalendarSign");
    const QString add = QStringLiteral("/brasko/blackboard/addsingleblackboard");
    auto body = [](const QByteArray &text, int status = 200) {
        return QJsonObject{{"body", QString::fromUtf8(text)}, {"status", status}};
    };
    const QByteArray ok = R"({"code":0,"msg":"ok","data":{"version_number":"V4.4.6"}})";

    QTest::newRow("success") << QByteArray("getLatestVersion") << version << body(ok) << 0 << "ok"
                             << QVariant(QJsonObject{{"version_number", "V4.4.6"}})
                             << QStringList{QString::fromUtf8(ok)};
    QTest::newRow("code not 0") << QByteArray("getLatestVersion") << version
                                << body(R"({"code":3,"msg":"denied","data":{}})") << 3 << "denied"
                                << QVariant(QJsonObject()) << QStringList{"denied"};
    QTest::newRow("not JSON") << QByteArray("getLatestVersion") << version << body("<html>busy</html>") << -1 << ""
                              << QVariant() << QStringList{"<html>busy</html>", "parse json error:"};
    QTest::newRow("code missing") << QByteArray("getLatestVersion") << version << body(R"({"msg":"ok","data":{}})")
                                  << -1 << "" << QVariant() << QStringList{"answer without an integer code"};
    QTest::newRow("code as text") << QByteArray("getLatestVersion") << version << body(R"({"code":"0","msg":"ok"})")
                                  << -1 << "" << QVariant() << QStringList{"answer without an integer code"};
    QTest::newRow("code fractional") << QByteArray("getLatestVersion") << version << body(R"({"code":0.5})") << -1 << ""
                                     << QVariant() << QStringList{"answer without an integer code"};
    QTest::newRow("top-level array") << QByteArray("getLatestVersion") << version << body("[0]") << -1 << ""
                                     << QVariant() << QStringList{"answer without an integer code"};
    QTest::newRow("10 expects an object, gets an array")
        << QByteArray("getMyBlackBoardList") << list << body(R"({"code":0,"msg":"","data":[1,2]})") << 0 << ""
        << QVariant(QJsonObject()) << QStringList();
    QTest::newRow("9 expects an array, gets an object")
        << QByteArray("getMyBlackBoardOffCalendar") << calendar << body(R"({"code":0,"msg":"","data":{"a":1}})") << 0
        << "" << QVariant(QJsonArray()) << QStringList();
    QTest::newRow("9 array") << QByteArray("getMyBlackBoardOffCalendar") << calendar
                             << body(R"({"code":0,"msg":"","data":["2026-12-01"]})") << 0 << ""
                             << QVariant(QJsonArray{"2026-12-01"}) << QStringList();
    QTest::newRow("5 any value") << QByteArray(kIndexEntry) << add << body(R"({"code":0,"msg":"","data":"done"})") << 0
                                 << "" << QVariant(QStringLiteral("done")) << QStringList();
    QTest::newRow("HTTP 500") << QByteArray("getLatestVersion") << version
                              << body(R"({"code":0,"msg":"ok","data":{}})", 500) << -1 << "" << QVariant()
                              << QStringList{"Internal Server Error"};
    QTest::newRow("time-out") << QByteArray("getLatestVersion") << version
                              << QJsonObject{{"fault",
                                              QJsonObject{{"mode", "hang"}, {"path", version}, {"delayMs", 5000}}}}
                              << -1 << "" << QVariant() << QStringList{"no answer within 1500 ms"};
    QTest::newRow("cut connection") << QByteArray("getLatestVersion") << version
                                    << QJsonObject{{"fault", QJsonObject{{"mode", "cut"}, {"path", version}}}} << -1
                                    << "" << QVariant() << QStringList{"closed"};
}

void TestNetworkManager::answers()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, path);
    QFETCH(QJsonObject, script);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(QVariant, data);
    QFETCH(QStringList, logged);

    if (script.contains("fault")) {
        QVERIFY(m_server.setFault(script.value("fault").toObject()));
    } else {
        QJsonObject reply = script;
        reply.insert("path", path);
        QVERIFY(m_server.control(QStringLiteral("reply"), reply));
    }
    const QVariant param = slot == kIndexEntry ? QVariant(QJsonObject{{"a", 1}}) : QVariant(QVariantMap());
    const Outcome o = send(slot.constData(), param);
    QCOMPARE(o.emitted, 1);
    QCOMPARE(o.code, code);
    QCOMPARE(o.msg, msg);
    QCOMPARE(o.data.userType(), data.userType());
    QCOMPARE(QJsonValue::fromVariant(o.data), QJsonValue::fromVariant(data));
    const QString text = newLogText();
    for (const QString &line : logged)
        QVERIFY2(text.contains(line, Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1Char('?')), "a URL query reached the log");
}

// The user's information and boards reach the caller but never the log: only their size.
void TestNetworkManager::personalAnswersAreNotLogged_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("note");
    const QString user = QStringLiteral("user information answer of %1 bytes (personal data not logged)");
    const QString boards = QStringLiteral("board list answer of %1 bytes (personal data not logged)");
    QTest::newRow("6 user information") << QByteArray("getUserInfo") << "/brasko/weixin/getwxinfobywxid"
                                        << QByteArray(R"({"nickname":"Ms Wang","headimgurl":"http://x/a.png"})")
                                        << user;
    QTest::newRow("9 board calendar") << QByteArray("getMyBlackBoardOffCalendar")
                                      << "/brasko/blackboard/getCalendarSign"
                                      << QByteArray(R"([{"day":"2026-12-01","title":"Ms Wang's fractions"}])")
                                      << boards;
    QTest::newRow("10 board list") << QByteArray("getMyBlackBoardList") << "/brasko/blackboard/getQTBlackboardList"
                                   << QByteArray(R"({"list":[{"title":"Ms Wang's fractions","url":"http://x/1.jpg"}]})")
                                   << boards;
    QTest::newRow("11 board deleted") << QByteArray("deleteMyBlackBoard") << "/brasko/blackboard/delQtBlackboard"
                                      << QByteArray(R"("Ms Wang's fractions deleted")") << boards;
}

void TestNetworkManager::personalAnswersAreNotLogged()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    QFETCH(QString, note);
    const QByteArray answer = R"({"code":0,"msg":"ok","data":)" + data + "}";
    QVERIFY(
        m_server.control(QStringLiteral("reply"), QJsonObject{{"path", path}, {"body", QString::fromUtf8(answer)}}));
    const Outcome o = send(slot.constData(), QVariant(QVariantMap{{"unionid", "u1"}}));
    QCOMPARE(o.code, 0);
    // The caller still gets the whole answer.
    QVERIFY(QJsonDocument(QJsonArray{QJsonValue::fromVariant(o.data)}).toJson().contains("Ms Wang"));
    const QString text = newLogText();
    QVERIFY2(!text.contains(QStringLiteral("Ms Wang")), qPrintable(text));
    QVERIFY2(text.contains(note.arg(answer.size())), qPrintable(text));
}

// A long answer reaches the caller whole while the log keeps its head and its length; an
// answer past the bound is not read at all: the request fails and the log says why.
void TestNetworkManager::largeAnswers_data()
{
    QTest::addColumn<int>("remarkBytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("logged");
    QTest::newRow("long remark, under the bound") << 200000 << 0 << QStringLiteral("bytes in all)");
    QTest::newRow("remark past the bound")
        << 4 * 1024 * 1024 << -1 << QStringLiteral("answer refused: larger than 1048576 bytes");
}

void TestNetworkManager::largeAnswers()
{
    QFETCH(int, remarkBytes);
    QFETCH(int, code);
    QFETCH(QString, logged);
    const QString remark(remarkBytes, QLatin1Char('r'));
    const QByteArray answer =
        QJsonDocument(QJsonObject{{"code", 0},
                                  {"msg", "ok"},
                                  {"data", QJsonObject{{"version_number", "V4.4.6"}, {"remark", remark}}}})
            .toJson(QJsonDocument::Compact);
    QVERIFY(m_server.control(QStringLiteral("reply"), QJsonObject{{"path", "/brasko/version/getnewversion"},
                                                                  {"body", QString::fromUtf8(answer)}}));
    const Outcome o = send("getLatestVersion", QVariant(QVariantMap()));
    QCOMPARE(o.emitted, 1);
    QCOMPARE(o.code, code);
    const QJsonObject data = o.data.toJsonObject();
    QCOMPARE(data.value("remark").toString().size(), code == 0 ? remarkBytes : 0);
    const QString text = newLogText();
    QVERIFY2(text.contains(logged), qPrintable(text.left(2000)));
    if (code == 0)
        QVERIFY2(text.contains(QStringLiteral("(%1 bytes in all)").arg(answer.size())), qPrintable(text.left(2000)));
    // A line holds the answer's head, never the answer.
    QVERIFY2(text.size() < 2 * Logger::kExcerptBytes, qPrintable(QString::number(text.size())));
}

// The bound counts what the program holds, as it arrives: an answer that inflates far past it
// or never ends fails with the reason in the log, and the memory of the process stays small.
void TestNetworkManager::answersBoundedByWhatIsHeld_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("logged");
    const QString version = QStringLiteral("/brasko/version/getnewversion");
    QTest::newRow("gzip of 1 MB inflating to 1 GiB")
        << QJsonObject{{"mode", "gzip"}, {"path", version}, {"bytes", 1024.0 * 1024 * 1024}}
        << QStringLiteral("answer refused: encoded as gzip, which was not asked for");
    QTest::newRow("chunked answer without end") << QJsonObject{{"mode", "endless"}, {"path", version}}
                                                << QStringLiteral("answer refused: larger than 1048576 bytes");
}

void TestNetworkManager::answersBoundedByWhatIsHeld()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, logged);
    QVERIFY(m_server.setFault(fault));
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryBytes();
    QVERIFY(before > 0);
    const Outcome o = send("getLatestVersion", QVariant(QVariantMap()));
    const qint64 grown = peakMemoryBytes() - before;
    QCOMPARE(o.emitted, 1);
    QCOMPARE(o.code, -1);
    QVERIFY2(grown < 24 * 1024 * 1024, qPrintable(QStringLiteral("the peak grew by %1 bytes").arg(grown)));
    const QString text = newLogText();
    QVERIFY2(text.contains(logged), qPrintable(text.left(2000)));
}

QTEST_GUILESS_MAIN(TestNetworkManager)
#include "test_networkmanager.moc"
