#include "PageItemAttributes.h"

using Numbers = PageFileNumbers;

double PageItemAttributes::coordinate(const char *name) const
{
    const double v = real(name);
    if (!Numbers::inRange(v, Numbers::MaxCoordinate))
        fail("coordinate out of range");
    return v;
}

void PageItemAttributes::readPen(QPen &pen) const
{
    pen.setColor(color("pencolor"));
    const int width = integer("penwidth");
    const int style = integer("penstyle");
    if (width < 0 || width > Numbers::MaxPenWidth)
        fail("pen width out of range");
    else
        pen.setWidth(width);
    if (style < Qt::NoPen || style > Qt::DashDotDotLine)
        fail("pen style out of range");
    else
        pen.setStyle(Qt::PenStyle(style));
}

void PageItemAttributes::readBrush(QBrush &brush) const
{
    brush.setColor(color("brushcolor"));
    const int style = integer("brushstyle");
    // Gradients and textures cannot be stored.
    if (style < Qt::NoBrush || style > Qt::DiagCrossPattern)
        fail("brush style out of range");
    else
        brush.setStyle(Qt::BrushStyle(style));
}

void PageItemAttributes::readRect(QRectF &r) const
{
    r.setLeft(coordinate("rectL"));
    r.setRight(coordinate("rectR"));
    r.setTop(coordinate("rectT"));
    r.setBottom(coordinate("rectB"));
}

void PageItemAttributes::readTransform(QTransform &t) const
{
    const double m[9] = {real("m11"), real("m12"), real("m13"), real("m21"), real("m22"),
                         real("m23"), real("m31"), real("m32"), real("m33")};
    bool allZero = true;
    for (double v : m)
        allZero = allZero && v == 0;
    const double linear = Numbers::MaxLinearEntry;
    const bool linearBounded = Numbers::inRange(m[0], linear) && Numbers::inRange(m[1], linear) &&
                               Numbers::inRange(m[3], linear) && Numbers::inRange(m[4], linear);
    const bool affine = m[2] == 0 && m[5] == 0 && m[8] == 1;
    if (!allZero && !(linearBounded && affine && Numbers::inRange(m[6], Numbers::MaxCoordinate) &&
                      Numbers::inRange(m[7], Numbers::MaxCoordinate)))
        fail("transform out of range");
    t.setMatrix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

void PageItemAttributes::readShape(DrawingItemState &s) const
{
    readPen(s.pen);
    readBrush(s.brush);
    readTransform(s.transform);
    s.pos = position();
}

KeptRecord PageItemAttributes::keep() const
{
    KeptRecord record;
    record.attributes.reserve(a.size());
    for (const QXmlStreamAttribute &attribute : a)
        record.attributes.append(qMakePair(attribute.qualifiedName().toString(), attribute.value().toString()));
    record.hidesContent = !nothingLost;
    return record;
}

qint64 PageItemAttributes::bytesOf(const KeptRecord &record)
{
    qint64 bytes = 0;
    for (const auto &attribute : record.attributes)
        bytes += 2 * qint64(attribute.first.size() + attribute.second.size()) + 64;
    return bytes;
}
