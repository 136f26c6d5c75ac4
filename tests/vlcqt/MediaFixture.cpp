#include "MediaFixture.h"

#include "TestSupport.h"
#include "VideoWidget.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

bool MediaFixture::writeTestFile(const QString &path, const TestFile &file, QString *output)
{
    QString video =
        QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(file.size).arg(file.rate).arg(file.seconds);
    QString sound =
        QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(file.toneHz).arg(file.seconds);
    if (file.noise > 0)
        video += QStringLiteral(",noise=alls=%1:allf=t").arg(file.noise);
    if (file.beeps) {
        video += QStringLiteral(",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t\\,1)\\,%1)'")
                     .arg(0.9 / file.rate);
        sound = QStringLiteral("aevalsrc='0.5*sin(2*PI*%1*t)*lt(mod(t\\,1)\\,0.1)':s=48000:d=%2")
                    .arg(file.toneHz)
                    .arg(file.seconds);
    }
    QStringList args{
        QStringLiteral("-nostdin"), QStringLiteral("-y"),    QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-f"),       QStringLiteral("lavfi"), QStringLiteral("-i"),        video};
    if (file.sound)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << sound
             << QStringLiteral("-c:a") << QStringLiteral("aac");
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << file.preset
         << QStringLiteral("-g") << QString::number(file.rate) << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << path;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), args);
    const bool ok = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool MediaFixture::writeTestFile(const QString &path, int seconds, QString *output, bool withSound)
{
    TestFile file;
    file.seconds = seconds;
    file.sound = withSound;
    return writeTestFile(path, file, output);
}

double MediaFixture::litShare(const QImage &image)
{
    if (image.isNull())
        return 0;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); y += 4) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); x += 4, ++n)
            sum += qGray(line[x]) > 40 ? 1 : 0;
    }
    return n ? sum / n : 0;
}

int MediaFixture::closedPort(const QString &host)
{
    QTcpServer s;
    if (!s.listen(QHostAddress(host), 0))
        return 0;
    return s.serverPort(); // closed again when s goes
}

MediaFixture::Progress MediaFixture::progressOver(const VideoWidget &w, int ms)
{
    const double from = w.position();
    QElapsedTimer t;
    t.start();
    QTest::qWait(ms);
    return Progress{w.position() - from, t.elapsed() / 1000.0};
}

bool MediaFixture::startPlaying(VideoWidget &w, const QString &url, bool live)
{
    w.resize(640, 400);
    w.show();
    return QTest::qWaitForWindowExposed(&w) && w.play(url, live) &&
           waitUntil([&] { return litShare(w.currentFrame()) > 0.01; }, 3000);
}
