// The channel between the starts of one user: a later start of his is answered and heard, a
// holder that ended leaves nothing behind, and another user can neither pass for him nor be
// heard by him.
#include "InstanceChannel.h"
#include "OtherUser.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
const QString kBase = QStringLiteral("Brasko_ChannelTest");

// channel_holder run as the other user; "HOLDING" read when it holds the name.
bool startAsOtherUser(QProcess &p, const QStringList &args)
{
    OtherUser::prepare(p, binDir() + QStringLiteral("/channel_holder"), args);
    p.start();
    return p.waitForStarted(5000);
}

bool holding(QProcess &p)
{
    return waitUntil([&p] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 10000) &&
           p.readLine().trimmed() == "HOLDING";
}
} // namespace

class TestInstanceChannel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void laterClaimOfThisUserIsAnsweredAndHeard();
    void nameIsTheFolders();
    void heldByAnotherUser_data();
    void heldByAnotherUser();
    void anotherUsersConnectionIsNotHeard();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_name;
};

void TestInstanceChannel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A folder of this test's own: no other run uses its name.
    m_name = InstanceChannel::name(kBase, m_dir->path());
}

void TestInstanceChannel::laterClaimOfThisUserIsAnsweredAndHeard()
{
    QCOMPARE(InstanceChannel::probe(m_name, 200), InstanceChannel::Free);
    InstanceChannel first;
    QCOMPARE(first.claim(m_name, 1000), InstanceChannel::Listening);
    QVERIFY(first.isListening());
    QSignalSpy heard(&first, &InstanceChannel::newConnection);

    InstanceChannel second;
    QCOMPARE(second.claim(m_name, 1000), InstanceChannel::HeldByThisUser);
    QCOMPARE(second.holderUid(), uint(geteuid()));
    QVERIFY(!second.isListening());
    QVERIFY(heard.wait(5000));
    QCOMPARE(heard.count(), 1);
    QVERIFY(first.takePendingConnections());
    QVERIFY(!first.takePendingConnections());

    // Many starts never fill the queue: each connection is taken and closed.
    for (int i = 0; i < 300; ++i)
        QCOMPARE(InstanceChannel::probe(m_name, 2000), InstanceChannel::HeldByThisUser);
    QVERIFY(waitUntil([&] { return heard.count() == 301; }, 10000));

    // A holder that ended (or was killed) leaves nothing that stops the next one.
    first.close();
    QCOMPARE(InstanceChannel::probe(m_name, 200), InstanceChannel::Free);
    InstanceChannel third;
    QCOMPARE(third.claim(m_name, 1000), InstanceChannel::Listening);
}

void TestInstanceChannel::nameIsTheFolders()
{
    const QString folder = m_dir->filePath(QStringLiteral("app"));
    const QString link = m_dir->filePath(QStringLiteral("link"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(folder, link));
    // One folder by any of its paths; another folder has another channel.
    QCOMPARE(InstanceChannel::name(kBase, link), InstanceChannel::name(kBase, folder));
    QCOMPARE(InstanceChannel::name(kBase, folder + QStringLiteral("/.")), InstanceChannel::name(kBase, folder));
    QVERIFY(InstanceChannel::name(kBase, m_dir->path()) != InstanceChannel::name(kBase, folder));
    QVERIFY(InstanceChannel::name(kBase, folder).startsWith(kBase + QStringLiteral("-%1-").arg(geteuid())));
}

void TestInstanceChannel::heldByAnotherUser_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("error");
    QTest::newRow("listening") << "listen" << int(InstanceChannel::HeldByOtherUser) << "";
    QTest::newRow("bound, taking no connection")
        << "bind" << int(InstanceChannel::Unavailable) << "the name is taken by a socket that takes no connections";
}

void TestInstanceChannel::heldByAnotherUser()
{
    QFETCH(QString, mode);
    QFETCH(int, state);
    QFETCH(QString, error);
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    QProcess holder;
    QVERIFY(startAsOtherUser(holder, {mode, m_name}));
    QVERIFY2(holding(holder), holder.readAllStandardError().constData());

    InstanceChannel channel;
    QCOMPARE(int(channel.claim(m_name, 1000)), state);
    QVERIFY(!channel.isListening());
    QCOMPARE(channel.errorString(), error);
    if (mode == QLatin1String("listen"))
        QCOMPARE(channel.holderUid(), OtherUser::uid());
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    // Once he let it go, the channel is this user's.
    QCOMPARE(channel.claim(m_name, 1000), InstanceChannel::Listening);
}

void TestInstanceChannel::anotherUsersConnectionIsNotHeard()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    InstanceChannel channel;
    QCOMPARE(channel.claim(m_name, 1000), InstanceChannel::Listening);
    QSignalSpy heard(&channel, &InstanceChannel::newConnection);
    QProcess other;
    QVERIFY(startAsOtherUser(other, {QStringLiteral("probe"), m_name}));
    QVERIFY(other.waitForFinished(10000));
    // He finds it held by someone else: he would not end for it either.
    QCOMPARE(QString::fromLatin1(other.readAllStandardOutput().trimmed()),
             QStringLiteral("STATE %1 HOLDER %2").arg(int(InstanceChannel::HeldByOtherUser)).arg(geteuid()));
    // A connection of this user after his: once it is heard, his has been taken too.
    QCOMPARE(InstanceChannel::probe(m_name, 1000), InstanceChannel::HeldByThisUser);
    QVERIFY(heard.wait(5000));
    QTest::qWait(100);
    QCOMPARE(heard.count(), 1);
}

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "test_instancechannel.moc"
