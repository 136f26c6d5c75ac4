// The board killed at random moments (SIGKILL) while pages are drawn, added, switched and
// saved and a setting is written; after each kill: every save that had finished still
// loads whole, the day list reads and names only pages that exist (or pages just added
// that no save has reached yet: empty to the loader), no page file is half written, the settings file reads, and after the next start no temporary file is left.
#include "BaseScene.h"
#include "PageListFile.h"
#include "SceneState.h"
#include "SceneStateFile.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <csignal>

class TestKillTrials : public QObject
{
    Q_OBJECT
private slots:
    void init() { waitAwayFromMidnight(180); }
    void pagesSurviveKills_data();
    void pagesSurviveKills();

private:
    QProcess *startDriver(const QString &appDir, const QStringList &args);
};

namespace {

int records(const SceneState &s)
{
    return s.pixmapItems.size() + s.standardPixmapItems.size() + s.rectShapeItems.size() + s.lineItems.size() +
           s.triangleItems.size() + s.pathItemGroups.size() + s.sharpLineItems.size() + s.pointItems.size();
}

// Names of files written through a temporary file and a rename: "<name>.XXXXXX", six letters
// of both cases (one of one case is left on purpose: it may be a copy of the user's).
bool isTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("\\.(xml|jpg|png|pagelist|ini)\\.([A-Za-z]{6})$"));
    const QRegularExpressionMatch match = pattern.match(name);
    const QString letters = match.captured(2);
    return match.hasMatch() && letters != letters.toLower() && letters != letters.toUpper();
}

} // namespace

QProcess *TestKillTrials::startDriver(const QString &appDir, const QStringList &args)
{
    auto *p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_APP_DIR"), appDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("LD_PRELOAD"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QString::fromLocal8Bit(qgetenv("BRASKO_BIN_DIR")) + QStringLiteral("/killtrial_driver"), args);
    return p;
}

// The trials run in rounds of 25, each in a fresh application folder (which keeps each start
// short) and a test function of its own: a loaded machine stretches a round, not the watchdog's
// share of the whole.
void TestKillTrials::pagesSurviveKills_data()
{
    QTest::addColumn<int>("round");
    const int trials =
        qEnvironmentVariableIsSet("BRASKO_KILL_TRIALS") ? qEnvironmentVariableIntValue("BRASKO_KILL_TRIALS") : 200;
    for (int round = 0; round * 25 < trials; ++round)
        QTest::addRow("trials %d-%d", round * 25, qMin(trials, round * 25 + 25) - 1) << round;
}

void TestKillTrials::pagesSurviveKills()
{
    QFETCH(int, round);
    const int trials =
        qEnvironmentVariableIsSet("BRASKO_KILL_TRIALS") ? qEnvironmentVariableIntValue("BRASKO_KILL_TRIALS") : 200;
    QRandomGenerator random(20261215 + round);
    int pagesChecked = 0, pagesLost = 0, listsDamaged = 0, halfWritten = 0, leftovers = 0, settingsDamaged = 0;
    QStringList problems;
    TestAppDir app;
    QVERIFY(writeUnreachableDeployment(app.path()));
    QSet<QString> neverSaved; // pages added whose first save had not finished
    int unsavedListed = 0;
    QHash<QString, QString> history; // page name -> its events, for the report
    for (int trial = round * 25; trial < qMin(trials, round * 25 + 25); ++trial) {
        QProcess *driver = startDriver(app.path(), {QString::number(random.generate())});
        QVERIFY(driver->waitForStarted(kWorkTimeoutMs));
        QVERIFY2(
            waitUntil([&] { return driver->canReadLine() || driver->state() != QProcess::Running; }, kWorkTimeoutMs),
            "the driver did not start");
        // The kill comes at a random moment of the driver's work (a busy machine moves the moment,
        // which is as random as before).
        QTest::qWait(50 + random.bounded(900));
        ::kill(pid_t(driver->processId()), SIGKILL);
        QVERIFY(driver->waitForFinished(kWorkTimeoutMs));
        const QStringList lines = QString::fromLocal8Bit(driver->readAllStandardOutput()).split(QLatin1Char('\n'));
        delete driver;

        // Saves that had finished: the file loads whole and holds at least what was saved.
        QHash<QString, int> saved;
        QSet<QString> addresses;
        bool addingWhenKilled = false; // the kill came between "adding" and "added"
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() == 3 && f.at(0) == QLatin1String("saved")) {
                saved[f.at(1)] = qMax(saved.value(f.at(1)), f.at(2).toInt());
                neverSaved.remove(QFileInfo(f.at(1)).completeBaseName());
                history[QFileInfo(f.at(1)).completeBaseName()] += QStringLiteral(" saved@%1").arg(trial);
            } else if (f.size() == 2 && f.at(0) == QLatin1String("added")) {
                neverSaved.insert(f.at(1));
                history[f.at(1)] += QStringLiteral(" added@%1").arg(trial);
                addingWhenKilled = false;
            } else if (f.size() == 1 && f.at(0) == QLatin1String("adding")) {
                addingWhenKilled = true;
            } else if (f.size() == 2 && f.at(0) == QLatin1String("setting"))
                addresses.insert(f.at(1));
        }
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            ++pagesChecked;
            SceneState state;
            if (!readSceneStateFile(it.key(), &state) || records(state) < it.value()) {
                ++pagesLost;
                problems << QStringLiteral("trial %1: %2 lost").arg(trial).arg(it.key());
            }
        }
        // Every page file of the day loads; the list reads and names only existing pages.
        const QDir day(app.filePath(QStringLiteral("BraskoSaves/") + QDate::currentDate().toString("yyyyMMdd")));
        for (const QString &name : day.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
            SceneState state;
            if (!readSceneStateFile(day.filePath(name), &state)) {
                ++halfWritten;
                problems << QStringLiteral("trial %1: %2 does not load").arg(trial).arg(name);
            }
        }
        const QString list = day.filePath(QDate::currentDate().toString("yyyyMMdd") + QStringLiteral(".pagelist"));
        if (QFile::exists(list)) {
            QStringList names, missing;
            const bool read = PageListFile::readPageListFile(list, &names);
            for (const QString &name : qAsConst(names)) {
                if (PageListFile::isPageName(name) && QFile::exists(day.filePath(name + ".xml")))
                    continue;
                if (!neverSaved.contains(name) && addingWhenKilled) {
                    // The page being added when the kill came: listed, its name not told yet.
                    neverSaved.insert(name);
                    addingWhenKilled = false;
                }
                if (neverSaved.contains(name))
                    ++unsavedListed;
                else
                    missing << name + QLatin1Char('(') + history.value(name).trimmed() + QLatin1Char(')');
            }
            if (!read || !missing.isEmpty()) {
                ++listsDamaged;
                problems << QStringLiteral("trial %1: list read %2, names without a page: %3")
                                .arg(trial)
                                .arg(read)
                                .arg(missing.join(QLatin1Char(',')));
            }
        }
        QSettings config(app.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        const QString address = config.value(QStringLiteral("Options/TrainingIP")).toString();
        if (config.status() != QSettings::NoError ||
            (!address.isEmpty() && !addresses.contains(address) && !address.startsWith(QLatin1String("127.0.0.")))) {
            ++settingsDamaged;
            problems << QStringLiteral("trial %1: settings").arg(trial);
        }
        // The next start finds no temporary file to trip over once it has loaded the day.
        if (trial % 5 == 4) {
            QProcess *check = startDriver(app.path(), {QStringLiteral("0"), QStringLiteral("--check")});
            QVERIFY(check->waitForFinished(kWorkTimeoutMs));
            QCOMPARE(check->exitCode(), 0);
            for (const QString &line : QString::fromLocal8Bit(check->readAllStandardOutput()).split('\n')) {
                if (line.startsWith(QLatin1String("added ")) && !QFile::exists(day.filePath(line.mid(6) + ".xml")))
                    neverSaved.insert(line.mid(6));
            }
            delete check;
            QDirIterator it(app.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                if (isTemporaryName(QFileInfo(it.next()).fileName())) {
                    ++leftovers;
                    problems << QStringLiteral("trial %1: left %2").arg(trial).arg(it.filePath());
                }
            }
        }
    }
    qInfo(
        "kill trials %d-%d: %d trials, %d pages checked, %d pages lost, %d lists damaged, %d page files half written, "
        "%d temporary files left, %d settings files damaged (listed pages not saved yet: %d)",
        round * 25, qMin(trials, round * 25 + 25) - 1, qMin(trials - round * 25, 25), pagesChecked, pagesLost,
        listsDamaged, halfWritten, leftovers, settingsDamaged, unsavedListed);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join(QLatin1Char('\n'))));
    QVERIFY(pagesChecked > 0);
}

QTEST_GUILESS_MAIN(TestKillTrials)
#include "test_killtrials.moc"
