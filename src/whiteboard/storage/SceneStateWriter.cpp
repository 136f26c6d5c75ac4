#include "SceneStateWriter.h"

#include "AtomicFile.h"
#include "FileTrust.h"
#include "Logger.h"
#include "PictureReader.h"
#include "SceneStateText.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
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

void writeKept(QXmlStreamWriter &xml, const KeptRecord &record)
{
    xml.writeStartElement(QStringLiteral("Item"));
    for (const auto &attribute : record.attributes)
        xml.writeAttribute(attribute.first, attribute.second);
    xml.writeEndElement();
}

// The file names beside the page that its kept records give as their picture.
QSet<QString> keptCopyNames(const SceneState *state)
{
    QSet<QString> names;
    for (const KeptRecord &record : state->keptRecords) {
        for (const auto &attribute : record.attributes) {
            if (attribute.first == QLatin1String("filepath") && !attribute.second.isEmpty() &&
                QFileInfo(attribute.second).fileName() == attribute.second)
                names.insert(attribute.second);
        }
    }
    return names;
}

QString pictureSuffix(const PixmapItemState &p)
{
    const QString suffix = QFileInfo(p.filePath).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,5}$"));
    return plain.match(suffix).hasMatch() ? suffix : QStringLiteral("img");
}

// The cause of a failed write of path, for the log: what the disk says, and the writer's own words.
QString failureText(const QString &path, qint64 bytes, int errorNumber, const QString &error)
{
    const QString cause = WriteFailure::of(errorNumber, path, bytes).logText();
    return error.isEmpty() ? cause : QStringLiteral("%1 (%2)").arg(cause, error);
}

// Writes the picture copies; names: the stored name of each (empty = left out: a picture
// without data); bytes: what the copies take. False when a copy could not be written, with
// the system's error in errorNumber. A name a kept record gives is never taken.
bool writePictureCopies(const SceneState *state, const QString &filePath, const QSet<QString> &taken,
                        QStringList *names, qint64 *bytes, int *errorNumber)
{
    const QDir dir = QFileInfo(filePath).absoluteDir();
    int number = 0;
    for (int i = 0; i < state->pixmapItems.size(); ++i) {
        const PixmapItemState &p = state->pixmapItems[i];
        QByteArray data = p.data;
        QString why = QStringLiteral("no picture data");
        if (data.isEmpty() && !p.filePath.isEmpty()) {
            // A picture the item could not hold is read again from where the teacher took it (a
            // link she chose is followed), within the bound the page reader takes it back by.
            QString refused;
            data = PictureReader::readFileBytes(p.filePath, FileTrust::FollowLinks, PictureReader::pagePictureBytes,
                                                &refused);
            if (!refused.isEmpty())
                why = QStringLiteral("%1: %2").arg(p.filePath, refused);
        }
        QString name;
        do
            name = pictureCopyFileName(filePath, ++number, pictureSuffix(p));
        while (taken.contains(name));
        *bytes += data.size();
        if (data.isEmpty()) {
            Logger::s_add(QStringLiteral("save picture %1 error: %2").arg(dir.filePath(name), why));
            names->append(QString());
            continue;
        }
        QString error;
        if (!AtomicFile::write(dir.filePath(name), data, &error, errorNumber)) {
            // The page is not written without its picture: its earlier files stay.
            Logger::s_add(QStringLiteral("save picture %1 error: %2")
                              .arg(dir.filePath(name), failureText(dir.filePath(name), *bytes, *errorNumber, error)));
            return false;
        }
        names->append(name);
    }
    return true;
}

// Removes picture copies of earlier saves of the page that this save no longer names.
void removeStaleCopies(const QString &filePath, const QSet<QString> &kept)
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

bool writeSceneStateFile(const SceneState *state, const QString &filePath, qint64 *bytes, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    int copyError = 0;
    qint64 copyBytes = 0;
    QStringList copies;
    const QSet<QString> keptCopies = keptCopyNames(state);
    if (!writePictureCopies(state, filePath, keptCopies, &copies, &copyBytes, &copyError)) {
        if (bytes)
            *bytes = copyBytes;
        if (errorNumber)
            *errorNumber = copyError;
        return false;
    }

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
    for (const KeptRecord &record : state->keptRecords)
        writeKept(xml, record);
    xml.writeEndElement();
    xml.writeEndDocument();

    if (bytes)
        *bytes = copyBytes + out.size();
    QString error;
    int stateError = 0;
    if (!AtomicFile::write(filePath, out, &error, &stateError)) {
        if (errorNumber)
            *errorNumber = stateError;
        Logger::s_add(QStringLiteral("open file %1 error: %2")
                          .arg(filePath, failureText(filePath, copyBytes + out.size(), stateError, error)));
        return false;
    }
    QSet<QString> kept = keptCopies;
    for (const QString &name : qAsConst(copies)) {
        if (!name.isEmpty())
            kept.insert(name);
    }
    removeStaleCopies(filePath, kept);
    return true;
}
