#include "SceneStateReader.h"

#include "BoardItemType.h"
#include "FileTrust.h"
#include "Logger.h"
#include "PageAllowance.h"
#include "PageItemAttributes.h"
#include "PictureReader.h"
#include "ScreenGeometry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <limits>

namespace {

const QString kTimeFormat = QStringLiteral("yyyyMMddhhmmss");

using Attributes = PageItemAttributes;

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

// Appends the item's record unless a value is out of bounds, its picture name leaves the page's
// folder or its type is not one the page file holds; returns what was wrong, empty when taken.
QString readItem(const Attributes &at, const QString &filePath, SceneState *state, Allowances *allowances,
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
        s.found = at.keep();
        if (fits(PageAllowance::costOf(0, pictureBytes) + Attributes::bytesOf(s.found)))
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
        at.points(PageFileNumbers::MaxLinePoints, &s.points);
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
        at.points(PageFileNumbers::MaxLinePoints, &points);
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
QStringList readPage(const Attributes &at, SceneState *state)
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
    const double maxSide = PageFileNumbers::MaxPageSide;
    if (!at.problem.isEmpty() || rect.width() < 0 || rect.width() > maxSide || rect.height() < 0 ||
        rect.height() > maxSide) {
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

// A record left out is kept as it was found when the page has room for it. False when it has
// not: the record and the rest of the file are beyond the allowance.
bool keepRecord(const Attributes &at, SceneState *state, Allowances *allowances)
{
    KeptRecord record = at.keep();
    if (!allowances->take(PageAllowance::costOf(0) + Attributes::bytesOf(record)))
        return false;
    state->keptRecords.append(std::move(record));
    return true;
}

} // namespace

bool readSceneStateFile(const QString &filePath, SceneState *state, PageAllowance *shared, bool pictureFiles)
{
    QFile file(filePath);
    QString why;
    if (!FileTrust::openRegularFile(file, FileTrust::RefuseLinks, &why)) {
        Logger::s_add(QStringLiteral("open file %1 error: %2").arg(filePath, why));
        return false;
    }
    // Measured on the open file before a byte is read; the file stays as it is.
    if (file.size() > PageFileNumbers::MaxFileBytes) {
        state->readInPart = true;
        Logger::s_add(QStringLiteral("page file %1 holds %2 bytes, more than %3: not read")
                          .arg(filePath)
                          .arg(file.size())
                          .arg(PageFileNumbers::MaxFileBytes));
        return false;
    }
    QXmlStreamReader xml(&file);
    // Prefixed names are kept as they stand: a record is written back as it was found.
    xml.setNamespaceProcessing(false);
    int itemNumber = 0;
    int depth = 0;
    Allowances allowances;
    allowances.shared = shared;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > PageFileNumbers::MaxDepth) {
            // Refused at once: the reader's stack of open elements grows with every level.
            xml.raiseError(QStringLiteral("elements nested deeper than %1 levels").arg(PageFileNumbers::MaxDepth));
            break;
        }
        const Attributes at(xml.attributes());
        if (xml.name() == QLatin1String("SceneState")) {
            const QStringList bad = readPage(at, state);
            if (!bad.isEmpty()) {
                Logger::s_add(QStringLiteral("page file %1: page %2 out of range: default used")
                                  .arg(filePath, bad.join(QStringLiteral(", "))));
            }
        } else if (xml.name() == QLatin1String("Item")) {
            ++itemNumber;
            QString problem = readItem(at, filePath, state, &allowances, pictureFiles);
            if (!problem.isEmpty() && problem != kBeyondTheAllowance && !keepRecord(at, state, &allowances))
                problem = kBeyondTheAllowance;
            if (problem == kBeyondTheAllowance) {
                state->readInPart = true;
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
                Logger::s_add(QStringLiteral("page file %1: item %2 (type %3) skipped: %4, kept as it is")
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
