#include "BoardFolders.h"
#include "BoardScene.h"
#include "PageListFile.h"
#include "SaveBoardContentThread.h"
#include "TestSupport.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

// The day page lists: reading, merge and rewrite, the one ordered writer, and lists that
// must survive (damaged ones, many updates in a row).
class TestPageList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void read_data();
    void read();
    void merge_data();
    void merge();
    void rewrite_data();
    void rewrite();
    void damagedListIsNotOverwritten_data();
    void damagedListIsNotOverwritten();
    void pageNames_data();
    void pageNames();
    void onlyPageNamesFormPaths_data();
    void onlyPageNamesFormPaths();
    void twentyBackToBackMerges();
    void concurrentMergesKeepEveryName();
    void writerGroupsDaysInOrder();
    void deletingTheOnlyOpenPageOfADayUnlistsIt();
    void staleTemporariesRemoved();

private:
    QString listPath(const QDate &day) const { return BaseScene::getBoardContentFilePathByDate(day); }
    static QByteArray listXml(const QStringList &names) { return PageListFile::toXml(names); }
    QStringList readNames(const QString &path, bool *ok = nullptr) const;
    QString newLog() const { return QString::fromUtf8(appLog(m_app->path()).mid(m_logStart)); }

    TestAppDir *m_app = nullptr;
    int m_logStart = 0;
};

static const QDate kDay(2026, 3, 9);
static const QDate kOtherDay(2026, 3, 10);

void TestPageList::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

void TestPageList::cleanupTestCase()
{
    delete m_app;
}

void TestPageList::init()
{
    QDir(BaseScene::getRootDir()).removeRecursively();
    m_logStart = appLog(m_app->path()).size();
}

QStringList TestPageList::readNames(const QString &path, bool *ok) const
{
    QStringList names;
    const bool r = PageListFile::readPageListFile(path, &names);
    if (ok)
        *ok = r;
    return names;
}

// "-" stands for a file that does not exist, "fifo" for a FIFO in the list's place.
void TestPageList::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("log"); // %1: the list's path
    const QString openError = QStringLiteral("open board content file %1 error: ");
    const QString parseError = QStringLiteral("parse board content XML: %1 error:");
    QTest::newRow("written list") << listXml({"26030901", "26030902"}) << true << QStringList{"26030901", "26030902"}
                                  << QString();
    QTest::newRow("other root name") << QByteArray("<Pages><x/><BoardPage>26030903</BoardPage></Pages>") << true
                                     << QStringList{"26030903"} << QString();
    QTest::newRow("naming nothing") << listXml({}) << true << QStringList() << QString();
    QTest::newRow("cut after two names") << listXml({"26030901", "26030902", "26030903"})
                                                .left(listXml({"26030901", "26030902", "26030903"}).indexOf("26030903"))
                                         << false << QStringList{"26030901", "26030902"} << parseError;
    QTest::newRow("child element in a name")
        << QByteArray("<BoardPageContent><BoardPage>1<b/></BoardPage></BoardPageContent>") << false << QStringList()
        << parseError;
    QTest::newRow("empty file") << QByteArray() << false << QStringList() << parseError;
    QTest::newRow("missing") << QByteArray("-") << false << QStringList() << openError;
    QTest::newRow("a FIFO") << QByteArray("fifo") << false << QStringList() << openError + QStringLiteral("a FIFO");
    // The bounds: the file's size, read before anything of it, and how deep it nests.
    const QByteArray list = listXml({"26030901", "26030902"});
    QTest::newRow("as large as the bound") << list + QByteArray(PageListFile::maxFileBytes - list.size(), ' ') << true
                                           << QStringList{"26030901", "26030902"} << QString();
    QTest::newRow("larger than the bound")
        << list + QByteArray(PageListFile::maxFileBytes - list.size() + 1, ' ') << false << QStringList()
        << openError + QStringLiteral("larger than 1048576 bytes");
    const QByteArray open = QByteArray("<x>").repeated(PageListFile::maxDepth - 1);
    const QByteArray close = QByteArray("</x>").repeated(PageListFile::maxDepth - 1);
    QTest::newRow("a name as deep as the bound") << open + "<BoardPage>26030901</BoardPage>" + close << true
                                                 << QStringList{"26030901"} << QString();
    QTest::newRow("nested deeper than the bound")
        << "<BoardPageContent><BoardPage>26030901</BoardPage>" + open + "<x><BoardPage>26030902</BoardPage></x>" +
               close + "</BoardPageContent>"
        << false << QStringList{"26030901"} << parseError + QStringLiteral("elements nested deeper than 16");
}

void TestPageList::read()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QStringList, names);
    QFETCH(QString, log);
    const QString path = listPath(kDay);
    std::unique_ptr<FifoTrap> fifo;
    if (content != "-")
        fifo = placeAt(path, QString::fromLatin1(content), content);
    bool r = !ok;
    QCOMPARE(readNames(path, &r), names);
    QCOMPARE(r, ok);
    if (fifo)
        QVERIFY(!fifo->released());
    if (!log.isEmpty())
        QVERIFY2(newLog().contains(log.arg(path)), qPrintable(newLog()));
}

void TestPageList::merge_data()
{
    QTest::addColumn<QStringList>("listed"); // {"-"}: no list yet
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first page of a day") << QStringList{"-"} << QStringList{"26030901"} << QStringList{"26030901"};
    QTest::newRow("already listed") << QStringList{"26030901", "26030902"} << QStringList{"26030902", "26030901"}
                                    << QStringList{"26030901", "26030902"};
    QTest::newRow("new pages follow") << QStringList{"26030905", "26030901"}
                                      << QStringList{"26030901", "26030903", "26030902"}
                                      << QStringList{"26030905", "26030901", "26030903", "26030902"};
    QTest::newRow("case counts") << QStringList{"a1"} << QStringList{"A1"} << QStringList{"a1", "A1"};
    QTest::newRow("list naming nothing") << QStringList() << QStringList{"26030901"} << QStringList{"26030901"};
}

void TestPageList::merge()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, open);
    QFETCH(QStringList, expected);
    const QString path = listPath(kDay);
    if (listed != QStringList{"-"})
        QVERIFY(writeFile(path, listXml(listed)));
    QVERIFY(PageListFile::mergePageListFile(path, open));
    bool ok = false;
    QCOMPARE(readNames(path, &ok), expected);
    QVERIFY(ok);
    QVERIFY(
        readFile(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BoardPageContent>\n    <BoardPage>"));
    QVERIFY(!PageListFile::mergePageListFile(path, {}));
}

void TestPageList::rewrite_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("deleted page goes") << QStringList{"26030901", "26030902", "26030903"}
                                       << QStringList{"26030901", "26030903"} << QStringList{"26030902"}
                                       << QStringList{"26030901", "26030903"};
    QTest::newRow("pages not open stay in place")
        << QStringList{"26030901", "26030904", "26030902", "26030903"} << QStringList{"26030901", "26030903"}
        << QStringList{"26030902"} << QStringList{"26030901", "26030904", "26030903"};
    QTest::newRow("open pages in view order")
        << QStringList{"26030901", "26030902", "26030903"} << QStringList{"26030903", "26030901", "26030902"}
        << QStringList() << QStringList{"26030903", "26030901", "26030902"};
    QTest::newRow("unlisted open page follows") << QStringList{"26030901"} << QStringList{"26030901", "26030902"}
                                                << QStringList() << QStringList{"26030901", "26030902"};
    QTest::newRow("last page deleted") << QStringList{"26030901"} << QStringList() << QStringList{"26030901"}
                                       << QStringList();
    QTest::newRow("no list yet") << QStringList{"-"} << QStringList{"26030902"} << QStringList{"26030901"}
                                 << QStringList{"26030902"};
}

void TestPageList::rewrite()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, open);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, expected);
    const QString path = listPath(kDay);
    if (listed != QStringList{"-"})
        QVERIFY(writeFile(path, listXml(listed)));
    QVERIFY(PageListFile::rewritePageListFile(path, open, removed));
    bool ok = false;
    QCOMPARE(readNames(path, &ok), expected);
    QVERIFY(ok);
}

void TestPageList::damagedListIsNotOverwritten_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("log"); // %1: the list's path
    const QByteArray list = listXml({"26030901", "26030902", "26030903"});
    const QByteArray damaged = list.left(90) + "\x01garbage";
    const QByteArray large = list + QByteArray(PageListFile::maxFileBytes, ' ');
    const QByteArray deep = list.left(list.indexOf("</BoardPageContent>")) +
                            QByteArray("<x>").repeated(PageListFile::maxDepth) +
                            QByteArray("</x>").repeated(PageListFile::maxDepth) + "</BoardPageContent>";
    const QString parseError = QStringLiteral("parse board content XML: %1 error:");
    const QString tooLarge = QStringLiteral("open board content file %1 error: larger than");
    for (int mode : {int(SaveBoardContentThread::Merge), int(SaveBoardContentThread::Rewrite)}) {
        const char *name = mode == SaveBoardContentThread::Merge ? "merge" : "rewrite";
        QTest::addRow("%s, damaged", name) << mode << damaged << parseError;
        QTest::addRow("%s, larger than the bound", name) << mode << large << tooLarge;
        QTest::addRow("%s, nested deeper than the bound", name) << mode << deep << parseError;
    }
}

void TestPageList::damagedListIsNotOverwritten()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, content);
    QFETCH(QString, log);
    const QString path = listPath(kDay);
    QVERIFY(writeFile(path, content));

    SaveBoardContentThread writer;
    QSignalSpy saved(&writer, &SaveBoardContentThread::boardContentSaved);
    writer.addJob(mode, {{kDay, "26030904"}}, {{kDay, "26030902"}});
    QVERIFY(writer.waitForIdle(5000));
    QVERIFY(readFile(path) == content);
    QVERIFY(newLog().contains(log.arg(path)));
    QVERIFY(newLog().contains(QStringLiteral("board content file %1 left unchanged").arg(path)));
    if (mode == SaveBoardContentThread::Merge) {
        QVERIFY(saved.wait(2000) || saved.count() == 1);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(1).toBool(), false);
    }
}

void TestPageList::pageNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("id 7") << 7 << "26030907";
    QTest::newRow("id 123") << 123 << "260309123";
}

void TestPageList::pageNames()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    BoardScene page;
    page.setId(id);
    page.setCreateTime(QDateTime(kDay, QTime(8, 0)));
    const PageListEntry e = SaveBoardContentThread::entryOf(&page);
    QCOMPARE(e.name, name);
    QCOMPARE(e.day, kDay);
}

void TestPageList::onlyPageNamesFormPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::newRow("id 7") << "26030907" << true;
    QTest::newRow("id 123") << "260309123" << true;
    QTest::newRow("parent folder") << "../../26030907" << false;
    QTest::newRow("absolute") << "/etc/26030907" << false;
    QTest::newRow("suffix") << "26030907.xml" << false;
    QTest::newRow("too short") << "2603097" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPageList::onlyPageNamesFormPaths()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QCOMPARE(PageListFile::isPageName(name), ok);
}

void TestPageList::twentyBackToBackMerges()
{
    // As the view does on twenty new pages: each merge lists every open page.
    SaveBoardContentThread writer;
    QSignalSpy saved(&writer, &SaveBoardContentThread::boardContentSaved);
    QList<PageListEntry> open;
    QStringList expected;
    for (int i = 1; i <= 20; ++i) {
        open.append({kDay, QStringLiteral("260309%1").arg(i, 2, 10, QLatin1Char('0'))});
        expected.append(open.last().name);
        writer.addJob(SaveBoardContentThread::Merge, open);
    }
    QVERIFY(writer.waitForIdle(10000));
    QTRY_COMPARE(saved.count(), 20);
    for (const auto &args : saved)
        QVERIFY(args.at(1).toBool());
    bool ok = false;
    QCOMPARE(readNames(listPath(kDay), &ok), expected);
    QVERIFY(ok);
    QCOMPARE(QDir(BaseScene::getContentDirByDate(kDay)).entryList(QDir::Files), QStringList{"20260309.pagelist"});
}

void TestPageList::concurrentMergesKeepEveryName()
{
    const QString path = listPath(kDay);
    std::vector<std::thread> threads;
    for (int i = 1; i <= 20; ++i) {
        threads.emplace_back([path, i] {
            PageListFile::mergePageListFile(path, {QStringLiteral("260309%1").arg(i, 2, 10, QLatin1Char('0'))});
        });
    }
    for (auto &t : threads)
        t.join();
    bool ok = false;
    QStringList names = readNames(path, &ok);
    QVERIFY(ok);
    QCOMPARE(names.size(), 20);
    names.sort();
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(names.at(i - 1), QStringLiteral("260309%1").arg(i, 2, 10, QLatin1Char('0')));
}

void TestPageList::writerGroupsDaysInOrder()
{
    SaveBoardContentThread writer;
    QSignalSpy saved(&writer, &SaveBoardContentThread::boardContentSaved);
    writer.addJob(SaveBoardContentThread::Merge,
                  {{kOtherDay, "26031001"}, {kDay, "26030901"}, {kOtherDay, "26031002"}, {kDay, "26030902"}});
    QVERIFY(writer.waitForIdle(5000));
    QTRY_COMPARE(saved.count(), 2);
    QCOMPARE(saved.at(0).at(0).toString(), listPath(kOtherDay));
    QCOMPARE(saved.at(1).at(0).toString(), listPath(kDay));
    QCOMPARE(readNames(listPath(kOtherDay)), (QStringList{"26031001", "26031002"}));
    QCOMPARE(readNames(listPath(kDay)), (QStringList{"26030901", "26030902"}));

    // A mode that is neither merge nor rewrite writes nothing.
    writer.addJob(0, {{kDay, "26030903"}});
    QVERIFY(writer.waitForIdle(5000));
    QCOMPARE(readNames(listPath(kDay)), (QStringList{"26030901", "26030902"}));
}

void TestPageList::deletingTheOnlyOpenPageOfADayUnlistsIt()
{
    QVERIFY(writeFile(listPath(kDay), listXml({"26030901", "26030902"})));
    QVERIFY(writeFile(listPath(kOtherDay), listXml({"26031001"})));
    BoardScene other;
    other.setId(1);
    other.setCreateTime(QDateTime(kOtherDay, QTime(9, 0)));
    BoardScene deleted;
    deleted.setId(2);
    deleted.setCreateTime(QDateTime(kDay, QTime(9, 0)));

    SaveBoardContentThread writer;
    writer.rewrite({&other}, {SaveBoardContentThread::entryOf(&deleted)});
    QVERIFY(writer.waitForIdle(5000));
    // The page of kDay that was never opened stays listed; the deleted one goes.
    QCOMPARE(readNames(listPath(kDay)), QStringList{"26030901"});
    QCOMPARE(readNames(listPath(kOtherDay)), QStringList{"26031001"});
}

// What a killed save left beside the day's files goes at the next load; every other file stays.
void TestPageList::staleTemporariesRemoved()
{
    const QDir day = BaseScene::getContentDirByDate(kDay);
    const QStringList stale = {"26030901.xml.AbCdeF", "26030901.jpg.zzqZZr", "260309110.xml.qAwbec",
                               "26030901_picture_2.png.xaYbzc", "20260309.pagelist.QwErTy"};
    // Besides other names: a copy of his own, of one case or with digits.
    const QStringList kept = {"26030901.xml",          "26030901.jpg",        "20260309.pagelist",
                              "26030901.xml.AbCde",    "notes.txt.AbCdeF",    "abc.xml.AbCdeF",
                              "26030901.xml.AbCdeFg",  "2603090.xml.AbCdeF",  "20260309.pagelist.QwErT!",
                              "26030901.xml.backup",   "26030901.jpg.BACKUP", "26030901.xml.AbC123"};
    for (const QString &name : stale + kept)
        QVERIFY(writeFile(day.filePath(name), "x"));
    QCOMPARE(BoardFolders::removeStaleTemporaries(day), stale.size());
    QStringList left = day.entryList(QDir::Files | QDir::Hidden);
    QStringList expected = kept;
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    QCOMPARE(newLog().count(QStringLiteral("left by an interrupted write")), stale.size());
}

QTEST_MAIN(TestPageList)
#include "test_pagelist.moc"
