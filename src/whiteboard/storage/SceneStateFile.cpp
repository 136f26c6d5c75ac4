#include "SceneStateFile.h"

#include "AtomicFile.h"
#include "BoardItemType.h"
#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kTimeFormat = QStringLiteral("yyyyMMddhhmmss");

QString num(double v)
{
    return QString::number(v, 'g', 6);
}

void writePen(QXmlStreamWriter &xml, const QPen &pen)
{
    xml.writeAttribute(QStringLiteral("pencolor"), pen.color().name());
    xml.writeAttribute(QStringLiteral("penwidth"), QString::number(pen.width()));
    xml.writeAttribute(QStringLiteral("penstyle"), QString::number(int(pen.style())));
}

void writeBrush(QXmlStreamWriter &xml, const QBrush &brush)
{
    xml.writeAttribute(QStringLiteral("brushcolor"), brush.color().name());
    xml.writeAttribute(QStringLiteral("brushstyle"), QString::number(int(brush.style())));
}

void writeRect(QXmlStreamWriter &xml, const QRectF &r)
{
    xml.writeAttribute(QStringLiteral("rectL"), num(r.left()));
    xml.writeAttribute(QStringLiteral("rectR"), num(r.right()));
    xml.writeAttribute(QStringLiteral("rectT"), num(r.top()));
    xml.writeAttribute(QStringLiteral("rectB"), num(r.bottom()));
}

void writeTransform(QXmlStreamWriter &xml, const QTransform &t)
{
    const double m[9] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    static const char *const names[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
    for (int i = 0; i < 9; ++i)
        xml.writeAttribute(QLatin1String(names[i]), num(m[i]));
}

void writePosition(QXmlStreamWriter &xml, const QPointF &p)
{
    xml.writeAttribute(QStringLiteral("pointX"), num(p.x()));
    xml.writeAttribute(QStringLiteral("pointY"), num(p.y()));
}

// Position, transform, pen and brush of a shape record, in this order.
void writeShape(QXmlStreamWriter &xml, const DrawingItemState &s)
{
    writePosition(xml, s.pos);
    writeTransform(xml, s.transform);
    writePen(xml, s.pen);
    writeBrush(xml, s.brush);
}

void startItem(QXmlStreamWriter &xml, int type)
{
    xml.writeStartElement(QStringLiteral("Item"));
    xml.writeAttribute(QStringLiteral("itemtype"), QString::number(type));
}

// Reading side: every real is parsed as a float, every integer in base 10.
struct Attributes
{
    QXmlStreamAttributes a;
    double real(const char *name) const { return double(a.value(QLatin1String(name)).toFloat()); }
    int integer(const char *name) const { return a.value(QLatin1String(name)).toInt(nullptr, 10); }
    QString text(const char *name) const { return a.value(QLatin1String(name)).toString(); }
    QColor color(const char *name) const { return QColor(text(name)); }

    void readPen(QPen &pen) const
    {
        pen.setColor(color("pencolor"));
        pen.setWidth(integer("penwidth"));
        pen.setStyle(Qt::PenStyle(integer("penstyle")));
    }
    void readBrush(QBrush &brush) const
    {
        brush.setColor(color("brushcolor"));
        brush.setStyle(Qt::BrushStyle(integer("brushstyle")));
    }
    void readRect(QRectF &r) const
    {
        r.setLeft(real("rectL"));
        r.setRight(real("rectR"));
        r.setTop(real("rectT"));
        r.setBottom(real("rectB"));
    }
    void readTransform(QTransform &t) const
    {
        t.setMatrix(real("m11"), real("m12"), real("m13"), real("m21"), real("m22"), real("m23"), real("m31"),
                    real("m32"), real("m33"));
    }
    QPointF position() const { return QPointF(real("pointX"), real("pointY")); }
    // Pen, brush, transform and position of a shape record.
    void readShape(DrawingItemState &s) const
    {
        readPen(s.pen);
        readBrush(s.brush);
        readTransform(s.transform);
        s.pos = position();
    }
};

// Only a plain file name is taken from the file: the copy must lie beside the page.
QString pictureCopyPath(const QString &stateFilePath, const QString &stored)
{
    const QString name = QFileInfo(stored).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name != stored)
        return QString();
    return QFileInfo(stateFilePath).absoluteDir().filePath(name);
}

QString pictureSuffix(const PixmapItemState &p)
{
    const QString suffix = QFileInfo(p.filePath).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,5}$"));
    return plain.match(suffix).hasMatch() ? suffix : QStringLiteral("img");
}

// Writes the picture copies; returns the stored name of each (empty = left out).
QStringList writePictureCopies(const SceneState *state, const QString &filePath)
{
    QStringList names;
    const QDir dir = QFileInfo(filePath).absoluteDir();
    for (int i = 0; i < state->pixmapItems.size(); ++i) {
        const PixmapItemState &p = state->pixmapItems[i];
        QByteArray data = p.data;
        if (data.isEmpty()) {
            QFile source(p.filePath);
            if (source.open(QIODevice::ReadOnly))
                data = source.readAll();
        }
        const QString name = pictureCopyFileName(filePath, i + 1, pictureSuffix(p));
        QString error;
        if (data.isEmpty() || !AtomicFile::write(dir.filePath(name), data, &error)) {
            Logger::s_add(QStringLiteral("save picture %1 error: %2")
                              .arg(dir.filePath(name), data.isEmpty() ? QStringLiteral("no picture data") : error));
            names.append(QString());
            continue;
        }
        names.append(name);
    }
    return names;
}

// Removes picture copies of earlier saves of the page that this save no longer names.
void removeStaleCopies(const QString &filePath, const QStringList &kept)
{
    const QFileInfo info(filePath);
    QDir dir = info.absoluteDir();
    const QString prefix = info.completeBaseName() + QStringLiteral("_picture_");
    const QStringList found = dir.entryList(QStringList(prefix + QLatin1Char('*')), QDir::Files);
    for (const QString &name : found) {
        if (!kept.contains(name))
            dir.remove(name);
    }
}

} // namespace

QString pictureCopyFileName(const QString &stateFilePath, int n, const QString &suffix)
{
    return QStringLiteral("%1_picture_%2.%3").arg(QFileInfo(stateFilePath).completeBaseName()).arg(n).arg(suffix);
}

QString pointsToText(const QList<QPointF> &points)
{
    QString text;
    for (const QPointF &p : points)
        text += QStringLiteral("%1 %2,").arg(p.x()).arg(p.y());
    return text;
}

QList<QPointF> pointsFromText(const QString &text)
{
    QList<QPointF> points;
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QStringRef &part : parts) {
        const QVector<QStringRef> xy = part.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (xy.size() == 2)
            points.append(QPointF(double(xy[0].toFloat()), double(xy[1].toFloat())));
    }
    return points;
}

bool writeSceneStateFile(const SceneState *state, const QString &filePath)
{
    const QStringList copies = writePictureCopies(state, filePath);

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("SceneState"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(state->id));
    xml.writeAttribute(QStringLiteral("createtime"), state->createTime.toString(kTimeFormat));
    xml.writeAttribute(QStringLiteral("updatetime"), state->updateTime.toString(kTimeFormat));
    writeRect(xml, state->rect);
    xml.writeAttribute(QStringLiteral("bgcolor"), state->bgColor.name());
    xml.writeAttribute(QStringLiteral("bgstyle"), QString::number(state->bgStyle));
    writePen(xml, state->pen);
    writeBrush(xml, state->brush);
    writeTransform(xml, state->transform);

    for (const PathItemGroupState &g : state->pathItemGroups) {
        startItem(xml, g.type);
        writePen(xml, g.pen);
        writeBrush(xml, g.brush);
        QList<QPointF> points;
        for (const CurveSegment &s : g.segments)
            points << s.control << s.start << s.end;
        xml.writeAttribute(QStringLiteral("points"), pointsToText(points));
        xml.writeEndElement();
    }
    for (const SharpLineItemState &s : state->sharpLineItems) {
        startItem(xml, s.type);
        writePen(xml, s.pen);
        writeBrush(xml, s.brush);
        xml.writeAttribute(QStringLiteral("points"), pointsToText(s.points));
        xml.writeEndElement();
    }
    for (const StandardPixmapItemState &s : state->standardPixmapItems) {
        startItem(xml, s.type);
        xml.writeAttribute(QStringLiteral("standardpixmap"), QString::number(s.standardPixmap));
        writeRect(xml, s.rect);
        writePosition(xml, s.pos);
        writeTransform(xml, s.transform);
        xml.writeEndElement();
    }
    for (int i = 0; i < state->pixmapItems.size(); ++i) {
        if (copies[i].isEmpty())
            continue;
        const PixmapItemState &s = state->pixmapItems[i];
        startItem(xml, s.type);
        xml.writeAttribute(QStringLiteral("filepath"), copies[i]);
        writeRect(xml, s.rect);
        writePosition(xml, s.pos);
        writeTransform(xml, s.transform);
        xml.writeEndElement();
    }
    for (const RectShapeItemState &s : state->rectShapeItems) {
        startItem(xml, s.type);
        writeRect(xml, s.rect);
        writeShape(xml, s);
        xml.writeEndElement();
    }
    for (const ResizeableLineItemState &s : state->lineItems) {
        startItem(xml, s.type);
        writeShape(xml, s);
        xml.writeAttribute(QStringLiteral("p1X"), num(s.line.x1()));
        xml.writeAttribute(QStringLiteral("p1Y"), num(s.line.y1()));
        xml.writeAttribute(QStringLiteral("p2X"), num(s.line.x2()));
        xml.writeAttribute(QStringLiteral("p2Y"), num(s.line.y2()));
        xml.writeEndElement();
    }
    for (const ResizeableTriangleItemState &s : state->triangleItems) {
        startItem(xml, s.type);
        writeShape(xml, s);
        xml.writeAttribute(QStringLiteral("points"), pointsToText({s.p1, s.p2, s.p3}));
        xml.writeEndElement();
    }
    for (const PointItemState &s : state->pointItems) {
        startItem(xml, s.type);
        writeTransform(xml, s.transform);
        writePen(xml, s.pen);
        writeBrush(xml, s.brush);
        writePosition(xml, s.point);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();

    QString error;
    if (!AtomicFile::write(filePath, out, &error)) {
        Logger::s_add(QStringLiteral("open file %1 error: %2").arg(filePath, error));
        return false;
    }
    QStringList kept = copies;
    kept.removeAll(QString());
    removeStaleCopies(filePath, kept);
    return true;
}

static void readItem(const Attributes &at, const QString &filePath, SceneState *state)
{
    const int type = at.integer("itemtype");
    switch (type) {
    case ResizeableStandardPixmapItemType: {
        StandardPixmapItemState s;
        s.type = type;
        s.standardPixmap = at.integer("standardpixmap");
        at.readRect(s.rect);
        s.pos = at.position();
        at.readTransform(s.transform);
        state->standardPixmapItems.append(s);
        break;
    }
    case ResizeablePixmapItemType: {
        PixmapItemState s;
        s.type = type;
        s.filePath = pictureCopyPath(filePath, at.text("filepath"));
        if (s.filePath.isEmpty())
            break;
        at.readRect(s.rect);
        s.pos = at.position();
        at.readTransform(s.transform);
        state->pixmapItems.append(s);
        break;
    }
    case ResizeableRectItemType:
    case ResizeableEllipseItemType: {
        RectShapeItemState s;
        s.type = type;
        at.readShape(s);
        at.readRect(s.rect);
        state->rectShapeItems.append(s);
        break;
    }
    case PathItemGroupType: {
        PathItemGroupState s;
        s.type = type;
        at.readPen(s.pen);
        at.readBrush(s.brush);
        const QList<QPointF> points = pointsFromText(at.text("points"));
        for (int i = 0; i + 2 < points.size(); i += 3)
            s.segments.append(CurveSegment{points[i + 1], points[i + 2], points[i]});
        state->pathItemGroups.append(s);
        break;
    }
    case PointItemType: {
        PointItemState s;
        s.type = type;
        at.readShape(s);
        s.point = s.pos;
        state->pointItems.append(s);
        break;
    }
    case SharpLineItemType: {
        SharpLineItemState s;
        s.type = type;
        at.readPen(s.pen);
        at.readBrush(s.brush);
        s.points = pointsFromText(at.text("points"));
        state->sharpLineItems.append(s);
        break;
    }
    case ResizeableLineItemType: {
        ResizeableLineItemState s;
        s.type = type;
        at.readShape(s);
        s.line = QLineF(at.real("p1X"), at.real("p1Y"), at.real("p2X"), at.real("p2Y"));
        state->lineItems.append(s);
        break;
    }
    case ResizeableTriangleItemType: {
        ResizeableTriangleItemState s;
        s.type = type;
        at.readShape(s);
        const QList<QPointF> points = pointsFromText(at.text("points"));
        if (points.size() == 3) {
            s.p1 = points[0];
            s.p2 = points[1];
            s.p3 = points[2];
        }
        state->triangleItems.append(s);
        break;
    }
    default:
        break;
    }
}

bool readSceneStateFile(const QString &filePath, SceneState *state)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::s_add(QStringLiteral("open file %1 error: %2").arg(filePath, file.errorString()));
        return false;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const Attributes at{xml.attributes()};
        if (xml.name() == QLatin1String("SceneState")) {
            state->id = at.integer("id");
            state->createTime = QDateTime::fromString(at.text("createtime"), kTimeFormat);
            state->updateTime = QDateTime::fromString(at.text("updatetime"), kTimeFormat);
            at.readRect(state->rect);
            state->bgColor = at.color("bgcolor");
            state->bgStyle = at.integer("bgstyle");
            at.readPen(state->pen);
            at.readBrush(state->brush);
            at.readTransform(state->transform);
        } else if (xml.name() == QLatin1String("Item")) {
            readItem(at, filePath, state);
        }
    }
    if (xml.hasError()) {
        Logger::s_add(QStringLiteral("parse scene state XML: %1 error:%2").arg(filePath, xml.errorString()));
        file.close();
        return false;
    }
    file.close();
    return true;
}
