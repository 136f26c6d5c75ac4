// The recording probe: size, whole-second duration and the thumbnail of the key frame at or
// before the middle, on clips made here with the recordings' parameters (1/15 s, GOP 12).
#include "GetVideoInfoThread.h"
#include "MediaProbe.h"
#include "PrintedOutput.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {
const int kWidth = 160;
const int kHeight = 120;

// Frame i is one flat grey; neighbouring key frames differ by at least 40 levels.
int greyOf(int frame)
{
    return (frame * 37) % 200 + 28;
}

// Writes an H.264 MP4 of the given number of flat grey frames; empty error text on success.
QString writeClip(const QString &path, int frames, bool indexFirst = false)
{
    AVFormatContext *out = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", name.constData()) < 0)
        return QStringLiteral("no output");
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    AVStream *stream = avformat_new_stream(out, nullptr);
    AVCodecContext *c = avcodec_alloc_context3(codec);
    c->width = kWidth;
    c->height = kHeight;
    c->time_base = AVRational{1, 15};
    c->framerate = AVRational{15, 1};
    c->gop_size = 12;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Flat frames that change every time would all be scene cuts.
    av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
    stream->time_base = AVRational{1, 15};
    if (avcodec_open2(c, codec, nullptr) < 0)
        return QStringLiteral("no encoder");
    avcodec_parameters_from_context(stream->codecpar, c);
    avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "video_track_timescale", "15", 0);
    if (indexFirst)
        av_dict_set(&options, "movflags", "faststart", 0);
    if (avformat_write_header(out, &options) < 0)
        return QStringLiteral("no header");
    av_dict_free(&options);

    AVFrame *frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int i = 0; i < frames; ++i) {
        av_frame_make_writable(frame);
        for (int y = 0; y < kHeight; ++y)
            memset(frame->data[0] + y * frame->linesize[0], greyOf(i), kWidth);
        for (int y = 0; y < kHeight / 2; ++y) {
            memset(frame->data[1] + y * frame->linesize[1], 128, kWidth / 2);
            memset(frame->data[2] + y * frame->linesize[2], 128, kWidth / 2);
        }
        frame->pts = i;
        avcodec_send_frame(c, frame);
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_write_trailer(out);
    avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avformat_free_context(out);
    return QString();
}

// Runs a probe on the path; the records it handed back.
QList<UploadRecordInfo> probe(const QString &path)
{
    GetVideoInfoThread thread;
    UploadRecordInfo info;
    info.videoPath = path;
    info.unionId = QStringLiteral("oUnion"); // passes through
    thread.setRecordInfo(info);
    QSignalSpy spy(&thread, &GetVideoInfoThread::sig_getVideoInfoOK);
    thread.start();
    thread.wait();
    QList<UploadRecordInfo> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<UploadRecordInfo>();
    return out;
}
} // namespace

class TestVideoInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thumbnailPathReplacesTheSuffix();
    void probedClips_data();
    void probedClips();
    void unreadableFilesGiveNoRecord_data();
    void unreadableFilesGiveNoRecord();
    void fileWithoutPicturesIsHandedBackWithoutThumbnail();
    void pictureLineGoesToTheLogAlone();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestAppDir> m_app; // the daily log's folder
};

void TestVideoInfo::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(m_dir.isValid());
    m_app.reset(new TestAppDir);
    QVERIFY(m_app->isValid());
}

void TestVideoInfo::thumbnailPathReplacesTheSuffix()
{
    QCOMPARE(GetVideoInfoThread::thumbnailPath(QStringLiteral("/a/b.mp4/20260309101500.mp4")),
             QStringLiteral("/a/b.mp4/20260309101500.jpg"));
}

void TestVideoInfo::probedClips_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("keyFrame");
    // The middle of 299 frames lies at 149: the key frame before it is 144, not the first.
    QTest::newRow("299 frames") << 299 << "19" << 144;
    QTest::newRow("30 frames") << 30 << "2" << 12;
    QTest::newRow("under a second") << 10 << "0" << 0;
    QTest::newRow("two frames") << 2 << "0" << 0;
    QTest::newRow("one frame") << 1 << "0" << 0;
}

void TestVideoInfo::probedClips()
{
    QFETCH(int, frames);
    QFETCH(QString, seconds);
    QFETCH(int, keyFrame);
    const QString video = m_dir.filePath(QStringLiteral("clip%1.mp4").arg(frames));
    const QString jpg = m_dir.filePath(QStringLiteral("clip%1.jpg").arg(frames));
    QCOMPARE(writeClip(video, frames), QString());
    QVERIFY(QFile(jpg).open(QIODevice::WriteOnly)); // an older file of that name is overwritten

    const QList<UploadRecordInfo> records = probe(video);
    QCOMPARE(records.size(), 1);
    const UploadRecordInfo r = records.first();
    QCOMPARE(r.videoPath, video);
    QCOMPARE(r.unionId, QStringLiteral("oUnion"));
    QCOMPARE(r.fileSize, QFileInfo(video).size());
    QCOMPARE(r.videoTime, seconds);
    QCOMPARE(r.imagePath, jpg);

    QImage picture;
    QVERIFY(picture.load(jpg, "JPEG"));
    QCOMPARE(picture.size(), QSize(kWidth, kHeight));
    // Video levels 16..235 become 0..255.
    const int grey = qGray(picture.pixel(kWidth / 2, kHeight / 2));
    const int expected = (greyOf(keyFrame) - 16) * 255 / 219;
    QVERIFY2(qAbs(grey - expected) <= 6,
             qPrintable(QStringLiteral("grey %1, frame %2 has %3").arg(grey).arg(keyFrame).arg(expected)));
}

void TestVideoInfo::unreadableFilesGiveNoRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty path") << "empty";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("not a video") << "garbage";
    QTest::newRow("sound only") << "sound";
    QTest::newRow("cut after the header") << "cut";
}

void TestVideoInfo::fileWithoutPicturesIsHandedBackWithoutThumbnail()
{
    // The index lies before the pictures, and the pictures are cut away.
    const QString whole = m_dir.filePath(QStringLiteral("indexed.mp4"));
    QCOMPARE(writeClip(whole, 45, true), QString());
    QFile in(whole);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const int mdat = bytes.indexOf("mdat");
    QVERIFY(mdat > 0);
    const QString path = m_dir.filePath(QStringLiteral("nopictures.mp4"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(mdat + 4));
    out.close();

    const QList<UploadRecordInfo> records = probe(path);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().imagePath, QString());
    QCOMPARE(records.first().videoTime, QStringLiteral("3"));
    QCOMPARE(records.first().fileSize, qint64(mdat + 4));
    QVERIFY(!QFile::exists(GetVideoInfoThread::thumbnailPath(path)));
}

void TestVideoInfo::unreadableFilesGiveNoRecord()
{
    QFETCH(QString, kind);
    QString path = m_dir.filePath(kind + QStringLiteral(".mp4"));
    if (kind == QLatin1String("empty")) {
        path.clear();
    } else if (kind == QLatin1String("garbage")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, '\x5a'));
    } else if (kind == QLatin1String("sound")) {
        path = m_dir.filePath(QStringLiteral("sound.wav"));
        QVERIFY(writeToneWav(path, 440, 1));
    } else if (kind == QLatin1String("cut")) {
        const QString whole = m_dir.filePath(QStringLiteral("whole.mp4"));
        QCOMPARE(writeClip(whole, 30), QString());
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(in.read(48));
    }
    QCOMPARE(probe(path).size(), 0);
    if (!path.isEmpty())
        QVERIFY(!QFile::exists(GetVideoInfoThread::thumbnailPath(path)));
}

// The probe's line about a take's picture (size, pixel format, rate) reaches the daily log alone:
// neither the error output nor a Qt message (which a copy on the error output is) carries it.
void TestVideoInfo::pictureLineGoesToTheLogAlone()
{
    const QString video = m_dir.filePath(QStringLiteral("logged.mp4"));
    QCOMPARE(writeClip(video, 30), QString());
    const int logStart = appLog(m_app->path()).size();
    // Debug messages shown, as in the program.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    PrintedOutput printed;
    QVERIFY(printed.begin());
    const QList<UploadRecordInfo> records = probe(video);
    printed.end();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QCOMPARE(records.size(), 1);
    const QByteArray logged = appLog(m_app->path()).mid(logStart);
    QVERIFY2(logged.contains(QStringLiteral("GetVideoInfoThread::run %1 %2 ").arg(kWidth).arg(kHeight).toUtf8()),
             logged.constData());
    const QString shown = printed.holding({QStringLiteral("GetVideoInfoThread")});
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

QTEST_GUILESS_MAIN(TestVideoInfo)
#include "test_videoinfo.moc"
