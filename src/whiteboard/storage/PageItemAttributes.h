#pragma once

#include "PageFileNumbers.h"
#include "SceneState.h"

#include <QColor>
#include <QString>
#include <QXmlStreamAttributes>

// The attributes of one element of a page state file, read group by group: every real as a
// float, every integer in base 10. Each group reader checks what it reads against the page's
// bounds; the first value out of bounds is kept in problem.
class PageItemAttributes
{
public:
    explicit PageItemAttributes(const QXmlStreamAttributes &attributes)
        : a(attributes)
    {}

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
    double real(const char *name) const { return PageFileNumbers::readFloat(a.value(QLatin1String(name))); }
    double coordinate(const char *name) const;
    int integer(const char *name) const { return a.value(QLatin1String(name)).toInt(nullptr, 10); }
    QString text(const char *name) const { return a.value(QLatin1String(name)).toString(); }
    QColor color(const char *name) const { return QColor(text(name)); }

    void readPen(QPen &pen) const;
    void readBrush(QBrush &brush) const;
    void readRect(QRectF &r) const;
    // An affine matrix with bounded entries, or all nine entries 0 (the group left out).
    void readTransform(QTransform &t) const;
    QPointF position() const { return QPointF(coordinate("pointX"), coordinate("pointY")); }
    // Pen, brush, transform and position of a shape record.
    void readShape(DrawingItemState &s) const;

    // The "points" list into out, at most max points, each a coordinate.
    template<typename List>
    void points(int max, List *out) const
    {
        PageFileNumbers::forEachPoint(a.value(QLatin1String("points")),
                                      [out](const QPointF &p) { out->append(p); });
        if (out->size() > max)
            fail("too many points");
        for (const QPointF &p : qAsConst(*out)) {
            if (!PageFileNumbers::inRange(p.x(), PageFileNumbers::MaxCoordinate) ||
                !PageFileNumbers::inRange(p.y(), PageFileNumbers::MaxCoordinate))
                fail("coordinate out of range");
        }
    }

    // The element as it was found, to be written back; what it takes in memory.
    KeptRecord keep() const;
    static qint64 bytesOf(const KeptRecord &record);
};
