// Recording as an ordinary user (nobody): the registrar cannot run as root (the elevation tool
// refuses, or the program's folder is his own), so his own run registers the screen source for
// him alone, and the take is made; its folder reaches the desktop's opener. What the take
// leaves (the recording, its part file while it runs, its cover, the upload queue, the logs) is
// his alone: another account on the machine reads none of it.
#include "OtherUser.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

class TestUserRecording : public QObject
{
    Q_OBJECT
private slots:
    void init() { waitAwayFromMidnight(120); }
    void recordsForHimself_data();
    void recordsForHimself();
};

void TestUserRecording::recordsForHimself_data()
{
    QTest::addColumn<bool>("rootsFolder");
    QTest::newRow("installed by root, elevation refused (127)") << true;
    QTest::newRow("the program in a folder of his own") << false;
}

void TestUserRecording::recordsForHimself()
{
    QFETCH(bool, rootsFolder);
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString appDir = home + QStringLiteral("/app");
    const QString runtime = dir.filePath(QStringLiteral("run"));
    const QString machine = dir.filePath(QStringLiteral("machine"));
    const QString tools = home + QStringLiteral("/bin");
    for (const QString &folder : {program, appDir, runtime, machine, tools})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/Regmora"), program + QStringLiteral("/Regmora")));
    QVERIFY(chmod(QFile::encodeName(program + QStringLiteral("/Regmora")).constData(), 0755) == 0);
    QVERIFY(chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    QVERIFY(writeUnreachableDeployment(appDir));
    // The stand-ins: an elevation tool that no polkit answers, and the desktop's opener.
    const QString elevate = tools + QStringLiteral("/pkexec");
    QVERIFY(writeFile(elevate, recordingScript(home + QStringLiteral("/elevate.args"), QStringLiteral("exit 127"))));
    QVERIFY(writeFile(tools + QStringLiteral("/xdg-open"), recordingScript(home + QStringLiteral("/opened"))));
    for (const QString &tool : {elevate, tools + QStringLiteral("/xdg-open")})
        QVERIFY(chmod(QFile::encodeName(tool).constData(), 0755) == 0);
    QVERIFY(OtherUser::give(home));
    QVERIFY(OtherUser::give(runtime));
    if (!rootsFolder)
        QVERIFY(OtherUser::give(program));

    QProcessEnvironment env = OtherUser::session(home, runtime, appDir);
    env.insert(QStringLiteral("BRASKO_REGISTRY_DIR"), machine);
    env.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("TMPDIR"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    OtherUser::prepare(child, binDir() + QStringLiteral("/user_recording_child"),
                       {program, elevate, home + QStringLiteral("/opened")});
    child.start();
    // The take's part file, as it lies there while the take runs.
    const QString folder = appDir + QStringLiteral("/BraskoSaves/") +
                           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("/RecordVideo");
    QString part;
    mode_t partMode = 0;
    QVERIFY(waitUntil(
        [&] {
            const QStringList parts = QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
            if (!parts.isEmpty() && part.isEmpty()) {
                part = folder + QLatin1Char('/') + parts.first();
                partMode = modeOf(part);
            }
            return child.state() == QProcess::NotRunning;
        },
        90000));
    const QString log = QString::fromLocal8Bit(appLog(appDir));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(log));

    // Root was asked only for root's registrar, and refused.
    QCOMPARE(QFile::exists(home + QStringLiteral("/elevate.args")), rootsFolder);
    if (rootsFolder) {
        QCOMPARE(readFile(home + QStringLiteral("/elevate.args")), (program + QStringLiteral("/Regmora\n")).toUtf8());
        QVERIFY2(log.contains(QStringLiteral("Registrar not run: elevation refused (127)")), qPrintable(log));
    } else {
        QVERIFY2(
            log.contains(QStringLiteral("Registrar not run as root: %1/Regmora does not belong to root").arg(program)),
            qPrintable(log));
    }
    // Registered for him alone.
    QVERIFY(QDir(machine).isEmpty());
    const QString record = home + QStringLiteral("/.config/brasko/screen-capture-recorder.reg");
    QCOMPARE(QFileInfo(record).ownerId(), OtherUser::uid());
    QVERIFY2(log.contains(QStringLiteral("the screen source is registered for this user only")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("Screen capture source missing")), qPrintable(log));

    // The take: one file of his with a picture stream of about two seconds.
    const QStringList takes = QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    QCOMPARE(takes.size(), 1);
    const QString take = folder + QLatin1Char('/') + takes.first();
    QCOMPARE(QFileInfo(take).ownerId(), OtherUser::uid());
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type:format=duration"), QStringLiteral("-of"),
                 QStringLiteral("default=noprint_wrappers=1"), take});
    QVERIFY(probe.waitForFinished(20000));
    const QString info = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(info.contains(QStringLiteral("codec_type=video")), qPrintable(info));
    const double seconds = info.section(QStringLiteral("duration="), 1).section(QLatin1Char('\n'), 0, 0).toDouble();
    QVERIFY2(seconds >= 1.5 && seconds < 10, qPrintable(info));

    // "Open folder" in the box after the take reached the opener.
    QCOMPARE(readFile(home + QStringLiteral("/opened")), QUrl::fromLocalFile(folder).toEncoded() + '\n');

    // His alone: the take, its part file, its cover, the queue, the logs, and their folders.
    QVERIFY2(!part.isEmpty(), "no part file seen during the take");
    QCOMPARE(partMode, mode_t(0600));
    QStringList files{take, appDir + QStringLiteral("/upload.bat")};
    for (const QString &kind : {QStringLiteral("/BraskoSaves"), QStringLiteral("/logs")}) {
        QDirIterator it(appDir + kind, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.removeDuplicates();
    QVERIFY2(files.size() >= 4, qPrintable(files.join(QLatin1Char(' ')))); // + its cover and a log
    for (const QString &file : files)
        QVERIFY2(modeOf(file) == 0600, qPrintable(QStringLiteral("%1 %2").arg(file).arg(modeOf(file), 0, 8)));
    for (QString f = folder; f != appDir; f = QFileInfo(f).path())
        QVERIFY2(modeOf(f) == 0700, qPrintable(QStringLiteral("%1 %2").arg(f).arg(modeOf(f), 0, 8)));
    QCOMPARE(modeOf(appDir + QStringLiteral("/logs")), mode_t(0700));
    for (const QString &file : files)
        QVERIFY2(!OtherUser::strangerCanRead(file), qPrintable(file));
}

QTEST_GUILESS_MAIN(TestUserRecording)
#include "test_userrecording.moc"
