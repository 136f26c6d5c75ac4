#include "SceneStateFile.h"

#include "AtomicFile.h"
#include "BoardItemType.h"
#include "FileTrust.h"
#include "Logger.h"
#include "PageAllowance.h"
#include "PictureReader.h"
#include "ScreenGeometry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>
#include <limits>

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

// Bounds of what a page file may hold. A page is three screens wide and high (23040 x 12960 on an
// 8K screen) and the view zooms between the whole page and ten times; items are placed and drawn
// on the page, so 1e6 leaves a wide margin while every dash, stroke and rectangle stays small
// enough to paint at once at any zoom.
constexpr double MaxCoordinate = 1e6;
// The scene rectangle: three times the largest screen side, with room to spare. The page picture
// is rendered at a third of it.
constexpr double MaxPageSide = 25000;
// The pen width bar goes up to 20.
constexpr int MaxPenWidth = 100;
// The board only turns items: m11..m22 lie in [-1, 1] for every saved item and in the view's zoom
// range for the page.
constexpr double MaxLinearEntry = 16;
// A stroke's tail and a line hold three points; a stroke's curve segments are bounded by the
// page's allowance alone (a finger may draw for minutes without a lift).
constexpr int MaxLinePoints = 15000;

// The page as a whole, and the pages read with it: items are taken in file order until the
// next one would go beyond either allowance; that item and the rest are skipped.
struct Allowances
{
    PageAllowance page = PageAllowance::page();
    PageAllowance *shared = nullptr;
    // Why the last item did not fit, for the log.
    const PageAllowance *full = nullptr;

    bool take(qint64 cost)
    {
        full = !page.fits(cost) ? &page : (shared && !shared->fits(cost)) ? shared : nullptr;
        if (full)
            return false;
        page.take(cost);
        if (shared)
            shared->take(cost);
        return true;
    }
};

const QString kBeyondTheAllowance = QStringLiteral("beyond the allowance");

// A number of a page file as QStringRef::toFloat reads it, widened to double. The plain decimal
// forms the writer makes ("-12.5", "1.25e-05") are parsed here without Qt's locale machinery;
// anything else (blanks, a plus sign, words, values a float does not hold) goes to Qt itself.
double readFloat(const QStringRef &s)
{
    const int n = s.size();
    char buf[48];
    if (n > 0 && n < int(sizeof buf)) {
        const QChar *c = s.unicode();
        int i = 0;
        auto digits = [&] {
            const int from = i;
            while (i < n && c[i].unicode() >= '0' && c[i].unicode() <= '9') {
                buf[i] = char(c[i].unicode());
                ++i;
            }
            return i - from;
        };
        if (c[0].unicode() == '-')
            buf[i++] = '-';
        const int first = i;
        bool plain = digits() > 0 && !(c[first].unicode() == '0' && i - first > 1);
        if (plain && i < n && c[i].unicode() == '.') {
            buf[i++] = '.';
            plain = digits() > 0;
        }
        if (plain && i < n && (c[i].unicode() == 'e' || c[i].unicode() == 'E')) {
            buf[i] = char(c[i].unicode());
            ++i;
            if (i < n && (c[i].unicode() == '-' || c[i].unicode() == '+')) {
                buf[i] = char(c[i].unicode());
                ++i;
            }
            plain = digits() > 0;
        }
        if (plain && i == n) {
            double d = 0;
            const std::from_chars_result r = std::from_chars(buf, buf + n, d);
            if (r.ec == std::errc() && r.ptr == buf + n && std::fabs(d) <= double(std::numeric_limits<float>::max())) {
                const float f = float(d);
                // A value that only a double holds falls to Qt, which tells it apart.
                if (f != 0 || d == 0)
                    return double(f);
            }
        }
    }
    return double(s.toFloat());
}

// Calls f with each point of a "points" text, as pointsFromText reads them: the parts between
// commas that hold exactly one blank.
template<typename F>
void forEachPoint(const QStringRef &text, F &&f)
{
    const QChar *c = text.unicode();
    const int n = text.size();
    for (int start = 0; start <= n;) {
        int end = start;
        int blank = -1;
        int blanks = 0;
        for (; end < n && c[end] != QLatin1Char(','); ++end) {
            if (c[end] == QLatin1Char(' ')) {
                ++blanks;
                blank = end;
            }
        }
        if (blanks == 1)
            f(QPointF(readFloat(text.mid(start, blank - start)), readFloat(text.mid(blank + 1, end - blank - 1))));
        start = end + 1;
    }
}

bool inRange(double v, double bound)
{
    return std::isfinite(v) && std::fabs(v) <= bound; // NaN fails both
}

// Reading side: every real is parsed as a float, every integer in base 10. The group readers
// check what they read; the first value out of bounds is kept in problem.
struct Attributes
{
    QXmlStreamAttributes a;
    mutable QString problem;
    // The item skipped holds nothing the page could show (its picture copy is not a file).
    mutable bool nothingLost = false;

    void fail(const QString &what) const
    {
        if (problem.isEmpty())
            problem = what;
    }
    void fail(const char *what) const { fail(QString::fromLatin1(what)); }
    double real(const char *name) const { return readFloat(a.value(QLatin1String(name))); }
    double coordinate(const char *name) const
    {
        const double v = real(name);
        if (!inRange(v, MaxCoordinate))
            fail("coordinate out of range");
        return v;
    }
    int integer(const char *name) const { return a.value(QLatin1String(name)).toInt(nullptr, 10); }
    QString text(const char *name) const { return a.value(QLatin1String(name)).toString(); }
    QColor color(const char *name) const { return QColor(text(name)); }

    void readPen(QPen &pen) const
    {
        pen.setColor(color("pencolor"));
        const int width = integer("penwidth");
        const int style = integer("penstyle");
        if (width < 0 || width > MaxPenWidth)
            fail("pen width out of range");
        else
            pen.setWidth(width);
        if (style < Qt::NoPen || style > Qt::DashDotDotLine)
            fail("pen style out of range");
        else
            pen.setStyle(Qt::PenStyle(style));
    }
    void readBrush(QBrush &brush) const
    {
        brush.setColor(color("brushcolor"));
        const int style = integer("brushstyle");
        // Gradients and textures cannot be stored.
        if (style < Qt::NoBrush || style > Qt::DiagCrossPattern)
            fail("brush style out of range");
        else
            brush.setStyle(Qt::BrushStyle(style));
    }
    void readRect(QRectF &r) const
    {
        r.setLeft(coordinate("rectL"));
        r.setRight(coordinate("rectR"));
        r.setTop(coordinate("rectT"));
        r.setBottom(coordinate("rectB"));
    }
    // An affine matrix with bounded entries, or all nine entries 0 (the group left out).
    void readTransform(QTransform &t) const
    {
        const double m[9] = {real("m11"), real("m12"), real("m13"), real("m21"), real("m22"),
                             real("m23"), real("m31"), real("m32"), real("m33")};
        bool allZero = true;
        for (double v : m)
            allZero = allZero && v == 0;
        const bool linear = inRange(m[0], MaxLinearEntry) && inRange(m[1], MaxLinearEntry) &&
                            inRange(m[3], MaxLinearEntry) && inRange(m[4], MaxLinearEntry);
        const bool affine = m[2] == 0 && m[5] == 0 && m[8] == 1;
        if (!allZero && !(linear && affine && inRange(m[6], MaxCoordinate) && inRange(m[7], MaxCoordinate)))
            fail("transform out of range");
        t.setMatrix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    }
    QPointF position() const { return QPointF(coordinate("pointX"), coordinate("pointY")); }
    // Pen, brush, transform and position of a shape record.
    void readShape(DrawingItemState &s) const
    {
        readPen(s.pen);
        readBrush(s.brush);
        readTransform(s.transform);
        s.pos = position();
    }
    // The "points" list into out, at most max points, each a coordinate.
    template<typename List>
    void points(int max, List *out) const
    {
        forEachPoint(a.value(QLatin1String("points")), [out](const QPointF &p) { out->append(p); });
        if (out->size() > max)
            fail("too many points");
        for (const QPointF &p : qAsConst(*out)) {
            if (!inRange(p.x(), MaxCoordinate) || !inRange(p.y(), MaxCoordinate))
                fail("coordinate out of range");
        }
    }
};

// What the picture copy at path holds on the page: its decoded size, read from its header, and
// its file's bytes. A copy that is missing (a page of another device) holds nothing: the page
// leaves it out when it is put up. False, with the item's problem, when the copy is not a file
// (nothing is lost without it) or a picture the page does not take.
bool pictureCost(const QString &path, qint64 *bytes, const Attributes &at)
{
    QString why;
    const FileTrust::Standing standing = FileTrust::examine(path, FileTrust::RefuseLinks, &why);
    if (standing == FileTrust::Missing)
        return true;
    if (standing == FileTrust::NotRegular)
        at.nothingLost = true;
    qint64 decoded = 0;
    if (standing != FileTrust::Regular ||
        !PictureReader::measureFile(path, FileTrust::RefuseLinks, PictureReader::pagePictureBytes, &decoded, &why)) {
        at.fail(QStringLiteral("picture %1: %2").arg(QFileInfo(path).fileName(), why));
        return false;
    }
    *bytes = decoded + QFileInfo(path).size();
    return true;
}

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

// Writes the picture copies; names: the stored name of each (empty = left out: a picture
// without data); bytes: what the copies take. False when a copy could not be written, with
// the system's error in errorNumber.
bool writePictureCopies(const SceneState *state, const QString &filePath, QStringList *names, qint64 *bytes,
                        int *errorNumber)
{
    const QDir dir = QFileInfo(filePath).absoluteDir();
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
        const QString name = pictureCopyFileName(filePath, i + 1, pictureSuffix(p));
        *bytes += data.size();
        if (data.isEmpty()) {
            Logger::s_add(QStringLiteral("save picture %1 error: %2").arg(dir.filePath(name), why));
            names->append(QString());
            continue;
        }
        QString error;
        if (!AtomicFile::write(dir.filePath(name), data, &error, errorNumber)) {
            // The page is not written without its picture: its earlier files stay.
            Logger::s_add(QStringLiteral("save picture %1 error: %2").arg(dir.filePath(name), error));
            return false;
        }
        names->append(name);
    }
    return true;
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
    forEachPoint(QStringRef(&text), [&points](const QPointF &p) { points.append(p); });
    return points;
}

bool writeSceneStateFile(const SceneState *state, const QString &filePath, qint64 *bytes, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    int copyError = 0;
    qint64 copyBytes = 0;
    QStringList copies;
    if (!writePictureCopies(state, filePath, &copies, &copyBytes, &copyError)) {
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
    xml.writeEndElement();
    xml.writeEndDocument();

    if (bytes)
        *bytes = copyBytes + out.size();
    QString error;
    if (!AtomicFile::write(filePath, out, &error, errorNumber)) {
        Logger::s_add(QStringLiteral("open file %1 error: %2").arg(filePath, error));
        return false;
    }
    QStringList kept = copies;
    kept.removeAll(QString());
    removeStaleCopies(filePath, kept);
    return true;
}

// Appends the item's record unless a value is out of bounds, its picture name leaves the page's
// folder or its type is not one the page file holds; returns what was wrong, empty when taken.
static QString readItem(const Attributes &at, const QString &filePath, SceneState *state, Allowances *allowances,
                        bool pictureFiles)
{
    const int type = at.integer("itemtype");
    // An item read whole and sound is appended when the page has room for it.
    auto fits = [&at, allowances](qint64 cost) {
        if (!at.problem.isEmpty())
            return false;
        if (allowances->take(cost))
            return true;
        at.problem = kBeyondTheAllowance;
        return false;
    };
    switch (type) {
    case ResizeableStandardPixmapItemType: {
        StandardPixmapItemState s;
        s.type = type;
        s.standardPixmap = at.integer("standardpixmap");
        at.readRect(s.rect);
        s.pos = at.position();
        at.readTransform(s.transform);
        if (fits(PageAllowance::costOf(0)))
            state->standardPixmapItems.append(s);
        break;
    }
    case ResizeablePixmapItemType: {
        PixmapItemState s;
        s.type = type;
        s.filePath = pictureCopyPath(filePath, at.text("filepath"));
        if (s.filePath.isEmpty()) {
            at.fail("picture name outside the page's folder");
            break;
        }
        at.readRect(s.rect);
        s.pos = at.position();
        at.readTransform(s.transform);
        qint64 pictureBytes = 0;
        if (at.problem.isEmpty() && pictureFiles && !pictureCost(s.filePath, &pictureBytes, at))
            break;
        if (fits(PageAllowance::costOf(0, pictureBytes)))
            state->pixmapItems.append(s);
        break;
    }
    case ResizeableRectItemType:
    case ResizeableEllipseItemType: {
        RectShapeItemState s;
        s.type = type;
        at.readShape(s);
        at.readRect(s.rect);
        if (fits(PageAllowance::costOf(0)))
            state->rectShapeItems.append(s);
        break;
    }
    case PathItemGroupType: {
        PathItemGroupState s;
        s.type = type;
        at.readPen(s.pen);
        at.readBrush(s.brush);
        QVarLengthArray<QPointF, 64> points;
        at.points(std::numeric_limits<int>::max(), &points);
        if (!fits(PageAllowance::costOf(points.size() / 3 * 3)))
            break;
        s.segments.reserve(points.size() / 3);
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
        if (fits(PageAllowance::costOf(1)))
            state->pointItems.append(s);
        break;
    }
    case SharpLineItemType: {
        SharpLineItemState s;
        s.type = type;
        at.readPen(s.pen);
        at.readBrush(s.brush);
        at.points(MaxLinePoints, &s.points);
        if (fits(PageAllowance::costOf(s.points.size())))
            state->sharpLineItems.append(s);
        break;
    }
    case ResizeableLineItemType: {
        ResizeableLineItemState s;
        s.type = type;
        at.readShape(s);
        s.line = QLineF(at.coordinate("p1X"), at.coordinate("p1Y"), at.coordinate("p2X"), at.coordinate("p2Y"));
        if (fits(PageAllowance::costOf(2)))
            state->lineItems.append(s);
        break;
    }
    case ResizeableTriangleItemType: {
        ResizeableTriangleItemState s;
        s.type = type;
        at.readShape(s);
        QVarLengthArray<QPointF, 4> points;
        at.points(MaxLinePoints, &points);
        if (points.size() == 3) {
            s.p1 = points[0];
            s.p2 = points[1];
            s.p3 = points[2];
        }
        if (fits(PageAllowance::costOf(3)))
            state->triangleItems.append(s);
        break;
    }
    default:
        at.fail("unknown item type");
        break;
    }
    return at.problem;
}

// The page's own fields. A rectangle out of bounds is replaced by a new page's, any other group
// out of bounds leaves the record's value. Returns the names of the groups out of bounds.
static QStringList readPage(const Attributes &at, SceneState *state)
{
    QStringList bad;
    state->id = at.integer("id");
    state->createTime = QDateTime::fromString(at.text("createtime"), kTimeFormat);
    state->updateTime = QDateTime::fromString(at.text("updatetime"), kTimeFormat);
    state->bgColor = at.color("bgcolor");
    state->bgStyle = at.integer("bgstyle");

    QRectF rect;
    at.readRect(rect);
    // 0 x 0 is the rectangle left out.
    if (!at.problem.isEmpty() || rect.width() < 0 || rect.width() > MaxPageSide || rect.height() < 0 ||
        rect.height() > MaxPageSide) {
        const QRect screen = ScreenGeometry::primaryScreenGeometry();
        rect = QRectF(screen.topLeft(), QSizeF(screen.width() * 3.0, screen.height() * 3.0));
        bad << QStringLiteral("rect");
    }
    state->rect = rect;

    at.problem.clear();
    QPen pen = state->pen;
    at.readPen(pen);
    if (at.problem.isEmpty())
        state->pen = pen;
    else
        bad << QStringLiteral("pen");

    at.problem.clear();
    QBrush brush = state->brush;
    at.readBrush(brush);
    if (at.problem.isEmpty())
        state->brush = brush;
    else
        bad << QStringLiteral("brush");

    at.problem.clear();
    QTransform transform;
    at.readTransform(transform);
    if (at.problem.isEmpty())
        state->transform = transform;
    else
        bad << QStringLiteral("transform");
    return bad;
}

bool readSceneStateFile(const QString &filePath, SceneState *state, PageAllowance *shared, bool pictureFiles)
{
    QFile file(filePath);
    QString why;
    if (!FileTrust::openRegularFile(file, FileTrust::RefuseLinks, &why)) {
        Logger::s_add(QStringLiteral("open file %1 error: %2").arg(filePath, why));
        return false;
    }
    QXmlStreamReader xml(&file);
    int itemNumber = 0;
    Allowances allowances;
    allowances.shared = shared;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const Attributes at{xml.attributes(), QString()};
        if (xml.name() == QLatin1String("SceneState")) {
            const QStringList bad = readPage(at, state);
            if (!bad.isEmpty()) {
                Logger::s_add(QStringLiteral("page file %1: page %2 out of range: default used")
                                  .arg(filePath, bad.join(QStringLiteral(", "))));
            }
        } else if (xml.name() == QLatin1String("Item")) {
            ++itemNumber;
            const QString problem = readItem(at, filePath, state, &allowances, pictureFiles);
            if (!problem.isEmpty() && !at.nothingLost)
                state->readInPart = true;
            if (problem == kBeyondTheAllowance) {
                const PageAllowance *full = allowances.full;
                Logger::s_add(QStringLiteral("page file %1: beyond %2 (%3 MB held): items from item %4 on skipped")
                                  .arg(filePath, full == &allowances.page
                                                     ? QStringLiteral("the page's limits")
                                                     : QStringLiteral("what the pages read with it may hold"))
                                  .arg(full->maxBytes() >> 20)
                                  .arg(itemNumber));
                break;
            }
            if (!problem.isEmpty()) {
                Logger::s_add(QStringLiteral("page file %1: item %2 (type %3) skipped: %4")
                                  .arg(filePath, QString::number(itemNumber), at.text("itemtype"), problem));
            }
        }
    }
    if (xml.hasError()) {
        state->readInPart = true;
        Logger::s_add(QStringLiteral("parse scene state XML: %1 error:%2").arg(filePath, xml.errorString()));
        file.close();
        return false;
    }
    file.close();
    return true;
}
