#include "AppLogTexts.h"
#include "FfmpegLog.h"
#include "PrintedOutput.h"

#include <QtTest>

#include <thread>

extern "C" {
#include <libavutil/log.h>
}

// FFmpeg's messages once the log is installed: whole lines in the daily log, named after the
// component that wrote them, the chatty levels left out, nothing on the error output.
class TestFfmpegLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messagesBecomeLogLines_data();
    void messagesBecomeLogLines();
    void piecesJoinPerThread();
};

namespace {
AVClass probeClass()
{
    AVClass cls = {};
    cls.class_name = "probe";
    cls.item_name = av_default_item_name;
    cls.version = LIBAVUTIL_VERSION_INT;
    return cls;
}
const AVClass kProbeClass = probeClass();
struct Probe
{
    const AVClass *cls = &kProbeClass;
} g_probe;

struct Message
{
    bool probe;
    int level;
    const char *text;
};
} // namespace

Q_DECLARE_METATYPE(QVector<Message>)

void TestFfmpegLog::initTestCase()
{
    FfmpegLog::install();
}

void TestFfmpegLog::messagesBecomeLogLines_data()
{
    QTest::addColumn<QVector<Message>>("messages");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("error of a component") << QVector<Message>{{true, AV_LOG_ERROR, "decode_slice_header error\n"}}
                                          << QStringList{"ffmpeg probe: decode_slice_header error"};
    QTest::newRow("no component") << QVector<Message>{{false, AV_LOG_WARNING, "Invalid NAL unit size\n"}}
                                  << QStringList{"ffmpeg ?: Invalid NAL unit size"};
    QTest::newRow("pieces, named by the first") << QVector<Message>{{true, AV_LOG_INFO, "frame=  25 "},
                                                                    {false, AV_LOG_INFO, "q=28.0 "},
                                                                    {false, AV_LOG_INFO, "size=12kB\n"}}
                                                << QStringList{"ffmpeg probe: frame=  25 q=28.0 size=12kB"};
    QTest::newRow("verbose and debug nowhere") << QVector<Message>{{true, AV_LOG_VERBOSE, "verbose\n"},
                                                                   {true, AV_LOG_DEBUG, "debug\n"},
                                                                   {true, AV_LOG_TRACE, "trace\n"},
                                                                   {true, AV_LOG_ERROR, "kept\n"}}
                                               << QStringList{"ffmpeg probe: kept"};
    QTest::newRow("blank lines nowhere") << QVector<Message>{{true, AV_LOG_ERROR, "  \n"}} << QStringList{};
}

void TestFfmpegLog::messagesBecomeLogLines()
{
    QFETCH(QVector<Message>, messages);
    QFETCH(QStringList, lines);
    TestAppDir dir;
    PrintedOutput printed;
    QVERIFY(printed.begin());
    for (const Message &m : qAsConst(messages))
        av_log(m.probe ? &g_probe : nullptr, m.level, "%s", m.text);
    printed.end();
    QCOMPARE(appLogTexts(dir.path()), lines);
    QCOMPARE(printed.errorOutput(), QByteArray());
}

// A line another thread writes meanwhile is a line of its own, not a piece of this one.
void TestFfmpegLog::piecesJoinPerThread()
{
    TestAppDir dir;
    av_log(&g_probe, AV_LOG_ERROR, "first half, ");
    std::thread other([] { av_log(nullptr, AV_LOG_ERROR, "other thread\n"); });
    other.join();
    av_log(&g_probe, AV_LOG_ERROR, "second half\n");
    QCOMPARE(appLogTexts(dir.path()), (QStringList{"ffmpeg ?: other thread", "ffmpeg probe: first half, second half"}));
}

QTEST_GUILESS_MAIN(TestFfmpegLog)
#include "test_ffmpeglog.moc"
