// imagegen <manifest> <source dir> <output dir>
// Each manifest line: "<output path> <width> <height> <svg path>", paths relative to
// the output and source folders; '#' starts a comment. Only outdated outputs are drawn.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: imagegen <manifest> <source dir> <output dir>\n");
        return 2;
    }
    QFile manifest(QString::fromLocal8Bit(argv[1]));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "imagegen: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir src(QString::fromLocal8Bit(argv[2]));
    const QDir out(QString::fromLocal8Bit(argv[3]));
    const QDateTime manifestTime = QFileInfo(manifest).lastModified();
    int failures = 0;
    int lineNo = 0;
    QTextStream in(&manifest);
    while (!in.atEnd()) {
        ++lineNo;
        const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() != 4) {
            std::fprintf(stderr, "imagegen: line %d: expected 4 fields\n", lineNo);
            ++failures;
            continue;
        }
        const QString target = out.filePath(f[0]);
        const QString svg = src.filePath(f[3]);
        const QSize size(f[1].toInt(), f[2].toInt());
        const QFileInfo ti(target);
        if (ti.exists() && ti.lastModified() >= QFileInfo(svg).lastModified() && ti.lastModified() >= manifestTime)
            continue;
        QSvgRenderer renderer(svg);
        if (!renderer.isValid() || size.isEmpty()) {
            std::fprintf(stderr, "imagegen: line %d: cannot render %s\n", lineNo, qPrintable(svg));
            ++failures;
            continue;
        }
        const bool jpeg = target.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
        QImage image(size, jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image.fill(jpeg ? Qt::white : Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        p.end();
        QDir().mkpath(ti.absolutePath());
        if (!image.save(target, nullptr, jpeg ? 92 : -1)) {
            std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(target));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
