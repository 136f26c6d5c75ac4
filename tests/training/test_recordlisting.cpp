#include "DeviceSimulator.h"
#include "NetworkAccess.h"
#include "RecordFilesInfo.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VideoApi.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

// Reading the device's listing replies, collecting its pages, and the addresses the
// listing entries turn into.
class TestRecordListing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void parse_data();
    void parse();
    void parseAppends();
    void paging_data();
    void paging();
    void pagingEnds_data();
    void pagingEnds();
    void failureOnPage3();
    void listingCap_data();
    void listingCap();
    void dateFilter();
    void account_data();
    void account();
    void streamAddresses();
    void fileAddress_data();
    void fileAddress();
    void fileNames_data();
    void fileNames();
    void fileSizes();

private:
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
};

namespace {
const QString kListing = QStringLiteral("/action/SetFileListTopic");

// n folders of one file each, the day 2020-03-<day>, one minute apart.
QJsonArray folders(int n, int day = 15, int firstMinute = 0)
{
    QJsonArray dirs;
    for (int i = 0; i < n; ++i) {
        const int m = firstMinute + i;
        const QString stamp = QStringLiteral("202003%1%2%3")
                                  .arg(day, 2, 10, QLatin1Char('0'))
                                  .arg(8 + m / 60, 2, 10, QLatin1Char('0'))
                                  .arg(m % 60, 2, 10, QLatin1Char('0'));
        const QString name =
            QStringLiteral("%1_%2_%3_00_teacher.mp4").arg(stamp.left(8), stamp.mid(8, 2), stamp.mid(10, 2));
        dirs.append(QJsonObject{
            {QStringLiteral("Dir"), stamp + QStringLiteral("00")},
            {QStringLiteral("StartTime"),
             QStringLiteral("2020-03-%1 %2:%3:00").arg(stamp.mid(6, 2), stamp.mid(8, 2), stamp.mid(10, 2))},
            {QStringLiteral("EndTime"), QString()},
            {QStringLiteral("Files"), QJsonArray{QJsonObject{{QStringLiteral("Name"), name},
                                                             {QStringLiteral("Size"), QStringLiteral("1000")}}}}});
    }
    return dirs;
}

QStringList pageIndexes(const QJsonArray &log)
{
    QStringList out;
    for (const QJsonValue &e : log)
        out << QJsonDocument::fromJson(LocalServerProcess::body(e.toObject()))
                   .object()
                   .value(QStringLiteral("PageIndex"))
                   .toString();
    return out;
}
} // namespace

void TestRecordListing::initTestCase()
{
    m_dir.reset(new TestAppDir);
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(), qPrintable(m_device->output()));
}

void TestRecordListing::init()
{
    QVERIFY(m_device->reset());
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

void TestRecordListing::parse_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("strings"); // allTotal, allFile, total, root
    QTest::addColumn<QStringList>("dirs");    // "dir|start|end|name:size,name:size"

    const QStringList kept{QStringLiteral("keepA"), QStringLiteral("keepF"), QStringLiteral("keepT"),
                           QStringLiteral("keepR")};
    QTest::newRow("empty") << QByteArray() << false << kept << QStringList();
    QTest::newRow("not JSON") << QByteArray("FAILED") << true << kept << QStringList();
    QTest::newRow("JSON array") << QByteArray("[1,2]") << true << kept << QStringList();
    QTest::newRow("full")
        << QByteArray(R"({"AllTotal":"3","AllFile":"7","Total":"3","Root":"record","Dirs":[)"
                      R"({"Dir":"20200315103025","StartTime":"2020-03-15 10:30:25","EndTime":"2020-03-15 11:10:02",)"
                      R"("Files":[{"Name":"20200315_10_30_25_teacher.mp4","Size":"104857600"},)"
                      R"({"Name":"20200315_10_30_25_student1.mp4","Size":"5"}]}]})")
        << true << QStringList{"3", "7", "3", "record"}
        << QStringList{"20200315103025|2020-03-15 10:30:25|2020-03-15 11:10:02|20200315_10_30_25_teacher.mp4:104857600,"
                       "20200315_10_30_25_student1.mp4:5"};
    QTest::newRow("wrong types are absent")
        << QByteArray(R"({"AllTotal":3,"AllFile":null,"Total":20,"Root":["r"],"Dirs":[)"
                      R"({"Dir":5,"StartTime":{},"EndTime":"e","Files":[{"Name":{"x":1},"Size":9}]}]})")
        << true << kept << QStringList{"||e|:"};
    QTest::newRow("skipped and kept entries")
        << QByteArray(R"({"Dirs":["20200315",{"Dir":"a"},{"Dir":"b","Files":"none"},)"
                      R"({"Dir":"c","Files":[3,{"Size":"1"},{"Name":"n"}]}]})")
        << true << kept << QStringList{"a|||", "b|||", "c|||:1,n:"};
    QTest::newRow("Dirs not an array") << QByteArray(R"({"Total":"","Dirs":{"Dir":"a"}})") << true
                                       << QStringList{"keepA", "keepF", "", "keepR"} << QStringList();
}

void TestRecordListing::parse()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, result);
    QFETCH(QStringList, strings);
    QFETCH(QStringList, dirs);

    RecordFilesInfo list;
    list.allTotal = QStringLiteral("keepA");
    list.allFile = QStringLiteral("keepF");
    list.total = QStringLiteral("keepT");
    list.root = QStringLiteral("keepR");
    VideoApi api;
    QCOMPARE(api.parsRecordInfo(data, list), result);
    QCOMPARE((QStringList{list.allTotal, list.allFile, list.total, list.root}), strings);
    QStringList got;
    for (const RecordDirInfo &d : list.dirs) {
        QStringList files;
        for (const RecordFileInfo &f : d.files)
            files << f.name + QLatin1Char(':') + f.size;
        got << QStringList{d.dir, d.startTime, d.endTime, files.join(QLatin1Char(','))}.join(QLatin1Char('|'));
    }
    QCOMPARE(got, dirs);
}

void TestRecordListing::parseAppends()
{
    // One page read twice into the same record appends its folders twice; the
    // collecting operations start from an empty folder list.
    QVERIFY(m_device->setCatalog(
        QJsonObject{{QStringLiteral("Root"), QStringLiteral("record")}, {QStringLiteral("Dirs"), folders(3)}}));
    VideoApi api;
    RecordFilesInfo list;
    QVERIFY(api.getRecordFiles(QStringLiteral("1"), QStringLiteral("20"), list));
    QVERIFY(api.getRecordFiles(QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("20200315"), list));
    QCOMPARE(list.dirs.size(), 6);
    QVERIFY(api.getRecordFilesByDate(QStringLiteral("20200315"), list));
    QCOMPARE(list.dirs.size(), 3);
    QVERIFY(api.getRecordAllFiles(list));
    QCOMPARE(list.dirs.size(), 3);
}

void TestRecordListing::paging_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("lastTotal");
    QTest::newRow("none") << 0 << QStringList{"1"} << "0";
    QTest::newRow("19") << 19 << QStringList{"1"} << "19";
    QTest::newRow("20") << 20 << QStringList{"1", "2"} << "0";
    QTest::newRow("45") << 45 << QStringList{"1", "2", "3"} << "5";
}

void TestRecordListing::paging()
{
    QFETCH(int, count);
    QFETCH(QStringList, pages);
    QFETCH(QString, lastTotal);
    QVERIFY(m_device->setCatalog(
        QJsonObject{{QStringLiteral("Root"), QStringLiteral("rec")}, {QStringLiteral("Dirs"), folders(count)}}));
    VideoApi api;
    RecordFilesInfo list;
    QVERIFY(api.getRecordAllFiles(list));
    QCOMPARE(int(api.errorCode()), 0);
    QCOMPARE(pageIndexes(m_device->control().requestLog()), pages);
    QCOMPARE(list.dirs.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(list.dirs.at(i).dir, folders(count).at(i).toObject().value(QStringLiteral("Dir")).toString());
    QCOMPARE(list.total, lastTotal);
    QCOMPARE(list.allTotal, QString::number(count));
    QCOMPARE(list.root, QStringLiteral("rec"));
}

void TestRecordListing::pagingEnds_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("dirs");
    QTest::newRow("Total 19") << QByteArray(R"({"Total":"19","Dirs":[{"Dir":"a"}]})") << "19" << 1;
    QTest::newRow("Total 0") << QByteArray(R"({"Total":"0"})") << "0" << 0;
    QTest::newRow("Total empty") << QByteArray(R"({"Total":"","Dirs":[{"Dir":"a"}]})") << "" << 1;
    QTest::newRow("Total not a number") << QByteArray(R"({"Total":"x","Dirs":[{"Dir":"a"}]})") << "x" << 1;
    QTest::newRow("Total a JSON number") << QByteArray(R"({"Total":20,"Dirs":[{"Dir":"a"}]})") << "" << 1;
    // Wrong credentials or any plain answer: read as an empty listing.
    QTest::newRow("not JSON") << QByteArray("FAILED") << "" << 0;
}

void TestRecordListing::pagingEnds()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, total);
    QFETCH(int, dirs);
    QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")},
                                                     {QStringLiteral("path"), kListing},
                                                     {QStringLiteral("status"), 200},
                                                     {QStringLiteral("body"), QString::fromUtf8(reply)}}));
    VideoApi api;
    RecordFilesInfo list;
    list.dirs.append(RecordDirInfo());
    QVERIFY(api.getRecordFilesByDate(QStringLiteral("202003"), list));
    QCOMPARE(int(api.errorCode()), 0);
    QCOMPARE(m_device->control().requestLog().size(), 1);
    QCOMPARE(list.total, total);
    QCOMPARE(list.dirs.size(), dirs);
}

void TestRecordListing::failureOnPage3()
{
    QVERIFY(m_device->setCatalog(
        QJsonObject{{QStringLiteral("Root"), QStringLiteral("record")}, {QStringLiteral("Dirs"), folders(70)}}));
    QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("empty")},
                                                     {QStringLiteral("path"), kListing},
                                                     {QStringLiteral("after"), 2}}));
    VideoApi api;
    RecordFilesInfo list;
    QVERIFY(!api.getRecordAllFiles(list));
    QCOMPARE(int(api.errorCode()), 2);
    QCOMPARE(pageIndexes(m_device->control().requestLog()), (QStringList{"1", "2", "3"}));
    QCOMPARE(list.dirs.size(), 40);
    QCOMPARE(list.total, QStringLiteral("20"));
    QCOMPARE(list.allTotal, QStringLiteral("70"));
}

// Listings are bounded by their entries (folders and files), not their pages: dense pages
// stop the listing mid-page at the bound, with a log line, and what was read is kept. A
// device that says every page is full is asked no further than a page that is not.
void TestRecordListing::listingCap_data()
{
    QTest::addColumn<int>("folderCount"); // in the device's catalog, or on each answered page
    QTest::addColumn<int>("filesPerFolder");
    QTest::addColumn<bool>("samePageAlways"); // the device answers one full page to every ask
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("logged");
    // 20 folders of 250 files a page: the bound falls in the fourth page.
    QTest::newRow("dense pages, the same page always")
        << 20 << 250 << true << 4 << VideoApi::kMaxListingEntries << true;
    // 20 entries a folder, 400 a page: the bound is full after page 50, page 51 offers more.
    QTest::newRow("many pages") << 1050 << 19 << false << 51 << VideoApi::kMaxListingEntries << true;
    QTest::newRow("just under the bound") << 1000 << 19 << false << 51 << VideoApi::kMaxListingEntries << false;
    QTest::newRow("says full, holds one folder") << 1 << 1 << true << 1 << 2 << false;
}

void TestRecordListing::listingCap()
{
    QFETCH(int, folderCount);
    QFETCH(int, filesPerFolder);
    QFETCH(bool, samePageAlways);
    QFETCH(int, requests);
    QFETCH(int, entries);
    QFETCH(bool, logged);
    QJsonArray dirs = folders(folderCount);
    for (int i = 0; i < dirs.size(); ++i) {
        QJsonObject d = dirs.at(i).toObject();
        const QJsonObject first = d.value(QStringLiteral("Files")).toArray().at(0).toObject();
        QJsonArray files;
        for (int f = 0; f < filesPerFolder; ++f)
            files.append(first);
        d.insert(QStringLiteral("Files"), files);
        dirs.replace(i, d);
    }
    if (samePageAlways) {
        // Ten answers at most: a listing without its bound reads them all.
        const QJsonObject page{{QStringLiteral("Total"), QStringLiteral("20")},
                               {QStringLiteral("Root"), QStringLiteral("record")},
                               {QStringLiteral("Dirs"), dirs}};
        QVERIFY(m_device->control().setFault(QJsonObject{
            {QStringLiteral("mode"), QStringLiteral("status")},
            {QStringLiteral("path"), kListing},
            {QStringLiteral("status"), 200},
            {QStringLiteral("count"), 10},
            {QStringLiteral("body"), QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact))}}));
    } else {
        QVERIFY(m_device->setCatalog(
            QJsonObject{{QStringLiteral("Root"), QStringLiteral("record")}, {QStringLiteral("Dirs"), dirs}}));
    }
    const QByteArray line("Device listing: stopped at 20000 entries");
    const int before = appLog(m_dir->path()).count(line);
    VideoApi api;
    RecordFilesInfo list;
    QVERIFY(api.getRecordAllFiles(list));
    QCOMPARE(int(api.errorCode()), 0);
    QCOMPARE(pageIndexes(m_device->control().requestLog()).size(), requests);
    int kept = 0;
    for (const RecordDirInfo &d : list.dirs)
        kept += 1 + d.files.size();
    QCOMPARE(kept, entries);
    QCOMPARE(appLog(m_dir->path()).count(line) - before, logged ? 1 : 0);
}

void TestRecordListing::dateFilter()
{
    QJsonArray dirs = folders(3, 14);
    for (const QJsonValue &d : folders(25, 15))
        dirs.append(d);
    dirs.append(folders(1, 16).at(0));
    QVERIFY(m_device->setCatalog(
        QJsonObject{{QStringLiteral("Root"), QStringLiteral("record")}, {QStringLiteral("Dirs"), dirs}}));
    VideoApi api;
    RecordFilesInfo day;
    QVERIFY(api.getRecordFilesByDate(QStringLiteral("20200315"), day));
    QCOMPARE(day.dirs.size(), 25);
    for (const RecordDirInfo &d : day.dirs)
        QVERIFY(d.startTime.startsWith(QLatin1String("2020-03-15")));
    RecordFilesInfo month;
    QVERIFY(api.getRecordFilesByDate(QStringLiteral("202003"), month));
    QCOMPARE(month.dirs.size(), 29);
    const QJsonArray log = m_device->control().requestLog();
    QCOMPARE(log.size(), 4);
    QCOMPARE(LocalServerProcess::body(log.at(1).toObject()),
             QByteArray(R"({"Key":"20200315","PageIndex":"2","PageSize":"20"})"));
    QCOMPARE(LocalServerProcess::body(log.at(2).toObject()),
             QByteArray(R"({"Key":"202003","PageIndex":"1","PageSize":"20"})"));
}

void TestRecordListing::account_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("deviceUser");
    QTest::addColumn<QString>("devicePassword");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("dirs");
    QTest::newRow("defaults") << QString() << QString() << "tavok"
                              << "tavok"
                              << "cmd=getFiles&userName=tavok&password=tavok&fingerId=123" << 2;
    QTest::newRow("query characters encoded")
        << "a&b=c"
        << "p#w+d %/?"
        << "a&b=c"
        << "p#w+d %/?"
        << "cmd=getFiles&userName=a%26b%3Dc&password=p%23w%2Bd%20%25%2F%3F&fingerId=123" << 2;
    QTest::newRow("non-ASCII") << QStringLiteral("教师") << "x" << QStringLiteral("教师") << "x"
                               << "cmd=getFiles&userName=%E6%95%99%E5%B8%88&password=x&fingerId=123" << 2;
    // The device answers a wrong account with a plain "FAILED": an empty listing.
    QTest::newRow("wrong password") << "tavok"
                                    << "nope"
                                    << "tavok"
                                    << "tavok"
                                    << "cmd=getFiles&userName=tavok&password=nope&fingerId=123" << 0;
}

void TestRecordListing::account()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, deviceUser);
    QFETCH(QString, devicePassword);
    QFETCH(QString, query);
    QFETCH(int, dirs);
    {
        Settings s;
        s.remove(QStringLiteral("Options/TrainingUserName"));
        s.remove(QStringLiteral("Options/TrainingPassword"));
        if (!user.isEmpty())
            s.setOptionValue(QStringLiteral("TrainingUserName"), user);
        if (!password.isEmpty())
            s.setOptionValue(QStringLiteral("TrainingPassword"), password);
    }
    m_device->state(QJsonObject{{QStringLiteral("user"), deviceUser}, {QStringLiteral("password"), devicePassword}});
    QVERIFY(m_device->setCatalog(
        QJsonObject{{QStringLiteral("Root"), QStringLiteral("record")}, {QStringLiteral("Dirs"), folders(2)}}));
    VideoApi api;
    RecordFilesInfo list;
    QVERIFY(api.getRecordAllFiles(list));
    QCOMPARE(int(api.errorCode()), 0);
    QCOMPARE(list.dirs.size(), dirs);
    const QJsonArray log = m_device->control().requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).toObject().value(QStringLiteral("query")).toString(), query);
    Settings s;
    s.remove(QStringLiteral("Options/TrainingUserName"));
    s.remove(QStringLiteral("Options/TrainingPassword"));
}

void TestRecordListing::streamAddresses()
{
    VideoApi api;
    const QString a = m_device->address();
    QCOMPARE(api.getPlayLiveRtsp(), QStringLiteral("rtsp://%1:554/film").arg(a));
    const QStringList streams{api.getPlayStream0(), api.getPlayStream1(), api.getPlayStream2(), api.getPlayStream3(),
                              api.getPlayStream4(), api.getPlayStream5(), api.getPlayStream6()};
    for (int n = 0; n < 7; ++n)
        QCOMPARE(streams.at(n), QStringLiteral("rtsp://%1:%2/sd_stream%3").arg(a).arg(1554 + 1000 * n).arg(n));
    QCOMPARE(streams.at(3), QStringLiteral("rtsp://%1:4554/sd_stream3").arg(a));
    QCOMPARE(m_device->control().requestLog().size(), 0);
}

void TestRecordListing::fileAddress_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    const QString base = QStringLiteral("http://%1:9090/").arg(m_device->address());
    QTest::newRow("plain") << "record"
                           << "20200315103025"
                           << "20200315_10_30_25_teacher.mp4"
                           << base + "record/20200315103025/20200315_10_30_25_teacher.mp4";
    QTest::newRow("reserved characters") << "rec ord"
                                         << "a?b#c"
                                         << "x/y%z.mp4" << base + "rec%20ord/a%3Fb%23c/x%2Fy%25z.mp4";
    QTest::newRow("climbing name stays one segment") << "record"
                                                     << "d"
                                                     << "../../etc/passwd" << base + "record/d/..%2F..%2Fetc%2Fpasswd";
    QTest::newRow("dot-dot folder") << "record"
                                    << ".."
                                    << "n.mp4" << QString();
    QTest::newRow("dot root") << "."
                              << "d"
                              << "n.mp4" << QString();
    QTest::newRow("empty name") << "record"
                                << "d"
                                << "" << QString();
}

void TestRecordListing::fileAddress()
{
    QFETCH(QString, root);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, url);
    QCOMPARE(VideoApi::recordFileUrl(root, dir, name), url);
}

void TestRecordListing::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("teacher") << "20200315_10_30_25_teacher.mp4" << true;
    QTest::newRow("teacher_full") << "20200315_10_30_25_teacher_full.mp4" << true;
    QTest::newRow("climbing") << "../../../../20200315_10_30_25_teacher.mp4" << false;
    QTest::newRow("climbing tag") << "20200315_10_30_25_../../x.mp4" << false;
    QTest::newRow("backslash") << "20200315_10_30_25_a\\b.mp4" << false;
    QTest::newRow("trailing piece") << "20200315_10_30_25_teacher.mp4/.." << false;
    QTest::newRow("short date") << "2020315_10_30_25_teacher.mp4" << false;
    QTest::newRow("no tag") << "20200315_10_30_25_.mp4" << false;
    QTest::newRow("other type") << "20200315_10_30_25_teacher.exe" << false;
    QTest::newRow("new line") << "20200315_10_30_25_teacher.mp4\n" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRecordListing::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(RecordFileInfo::isValidName(name), valid);
}

void TestRecordListing::fileSizes()
{
    RecordFileInfo f;
    for (const auto &c :
         {std::make_pair("104857600", 104857600LL), std::make_pair("0", 0LL), std::make_pair("-5", -1LL),
          std::make_pair("1e3", -1LL), std::make_pair("", -1LL), std::make_pair("99999999999999999999", -1LL)}) {
        f.size = QString::fromLatin1(c.first);
        QCOMPARE(f.sizeBytes(), qint64(c.second));
    }
}

QTEST_GUILESS_MAIN(TestRecordListing)
#include "test_recordlisting.moc"
