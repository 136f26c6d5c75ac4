// Loading a day of 20 pages of 2,000 strokes (5 curve segments and a tail each) through
// BoardView::loadBoardContent and through the list's calendar of a shown board (with the pages of
// the day before taken apart afterwards), then single heavy pages (long strokes up to the page's limits and
// far beyond them) read and put on a page: time and the memory the page then holds. Prints
// tables of median and worst times.
#include "BoardItemType.h"
#include "BoardListWidget.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "PageListFile.h"
#include "SaveBoardContentThread.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// An empty page of 9 March 2026 with a white pen.
static SceneState emptyPage(int id)
{
    SceneState state;
    state.id = id;
    state.createTime = QDateTime(QDate(2026, 3, 9), QTime(9, 0));
    state.updateTime = state.createTime;
    state.rect = QRectF(0, 0, 5760, 3240);
    state.pen = QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return state;
}

static SceneState pageState(int id, int strokes)
{
    QRandomGenerator rng{quint32(id)};
    SceneState state = emptyPage(id);
    for (int s = 0; s < strokes; ++s) {
        PathItemGroupState group;
        group.type = PathItemGroupType;
        group.pen = state.pen;
        QPointF p(rng.bounded(5600.0), rng.bounded(3100.0));
        for (int i = 0; i < 5; ++i) {
            const QPointF c = p + QPointF(rng.bounded(20.0), rng.bounded(20.0));
            const QPointF e = c + QPointF(rng.bounded(20.0), rng.bounded(20.0));
            group.segments.append(CurveSegment{p, e, c});
            p = e;
        }
        state.pathItemGroups.append(group);
        SharpLineItemState tail;
        tail.type = SharpLineItemType;
        tail.pen = state.pen;
        tail.points = {p, p + QPointF(3, 2), p + QPointF(6, 1)};
        state.sharpLineItems.append(tail);
    }
    return state;
}

// `count` strokes of `segments` curve segments each (three points a segment), spread over the page.
static SceneState longStrokes(int count, int segments)
{
    QRandomGenerator rng{quint32(count)};
    SceneState state = emptyPage(1);
    for (int s = 0; s < count; ++s) {
        PathItemGroupState group;
        group.type = PathItemGroupType;
        group.pen = state.pen;
        QPointF p(rng.bounded(5600.0), rng.bounded(3100.0));
        for (int i = 0; i < segments; ++i) {
            const QPointF c(rng.bounded(5760.0), rng.bounded(3240.0));
            const QPointF e(rng.bounded(5760.0), rng.bounded(3240.0));
            group.segments.append(CurveSegment{p, e, c});
            p = e;
        }
        state.pathItemGroups.append(group);
    }
    return state;
}

// The resident memory of this process in MB.
static double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / (1024 * 1024);
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The day's files in the board tree: 20 pages of 2,000 strokes and the day's list.
static bool writeDay(const QDate &date, int pages, int strokes, QString *list)
{
    const QDir dir = BaseScene::getContentDirByDate(date);
    QStringList names;
    for (int id = 1; id <= pages; ++id) {
        const QString name = date.toString(QStringLiteral("yyMMdd")) + QString::asprintf("%02d", id);
        const SceneState state = pageState(id, strokes);
        if (!writeSceneStateFile(&state, dir.filePath(name + QStringLiteral(".xml"))))
            return false;
        names << name;
    }
    *list = BaseScene::getBoardContentFilePathByDate(date);
    QFile f(*list);
    if (!f.open(QIODevice::WriteOnly) || f.write(PageListFile::toXml(names)) < 0)
        return false;
    return true;
}

// Times of one road: the load until its first turn of the event loop, then the turns that take
// the pages of the day before apart.
struct DayRuns
{
    std::vector<double> shown;
    std::vector<double> apart;
    double longestTurn = 0;

    // Runs load (true when the day is on screen), then turns the event loop until the pages open
    // before are gone. Not inlined: "valgrind --tool=callgrind --toggle-collect='DayRuns::run*'
    // --toggle-collect='PageFileReader::work*'" counts the loads alone.
    template<typename Load>
    Q_NEVER_INLINE bool run(BoardView &view, Load load)
    {
        QList<QPointer<BoardScene>> before;
        for (BoardScene *s : qAsConst(view.scenes))
            before << s;
        QElapsedTimer t;
        t.start();
        if (!load())
            return false;
        shown.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        auto left = [&before] {
            return std::any_of(before.begin(), before.end(), [](const QPointer<BoardScene> &s) { return !s.isNull(); });
        };
        while (left()) {
            if (t.elapsed() > 60000)
                return false;
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longestTurn = qMax(longestTurn, turn.nsecsElapsed() / 1e6);
        }
        apart.push_back(t.nsecsElapsed() / 1e6);
        return true;
    }

    void print(const char *name, const char *target) const
    {
        std::printf("%-44s %10.1f %10.1f %10s\n", name, median(shown), *std::max_element(shown.begin(), shown.end()),
                    target);
        std::printf("%-44s %10.1f %10.1f %10s\n", "  then the day before taken apart", median(apart),
                    *std::max_element(apart.begin(), apart.end()), "-");
        std::printf("%-44s %10s %10.1f %10s\n", "    longest turn of the event loop", "-", longestTurn, "-");
    }
};

// The day: 20 pages of 2,000 strokes, loaded again and again. Each load ends with a turn of the
// event loop, as in the program, where the event loop always runs before the next load: the new
// items are polished there, and the pages the next load replaces are those of a settled day. Two
// roads: the view's load alone (hidden view), and the teacher's, the day chosen in the list's
// calendar of a shown board: the load, the list's thumbnails and the first frame of the page shown.
static bool loadDay(int runs)
{
    const int pages = 20;
    const int strokes = 2000;
    const QDate date(2026, 3, 9);
    QString list;
    if (!writeDay(date, pages, strokes, &list))
        return false;

    DayRuns load;
    DayRuns chosen;
    {
        BoardView view;
        QCoreApplication::processEvents();
        for (int r = 0; r < runs; ++r) {
            const bool ok = load.run(view, [&] {
                const bool loaded = view.loadBoardContent(list) && view.scenes.size() == pages;
                QCoreApplication::processEvents();
                return loaded;
            });
            if (!ok)
                return false;
        }
        view.contentWriter()->waitForIdle(5000);
    }
    {
        BoardView view;
        view.resize(1920, 1080);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        view.onBoardList();
        QCoreApplication::processEvents();
        QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < runs; ++r) {
            const bool ok = chosen.run(view, [&] {
                view.boardList->onSetCheckDate(date);
                QCoreApplication::processEvents();
                view.viewport()->render(&frame);
                return view.scenes.size() == pages && view.boardList->localViews().size() == pages;
            });
            if (!ok)
                return false;
        }
        view.contentWriter()->waitForIdle(5000);
    }
    BoardScene::waitForSaves(5000);
    std::printf("Day of %d pages x %d strokes (5 segments and a tail each), %d runs\n", pages, strokes, runs);
    std::printf("%-44s %10s %10s %10s\n", "step", "median ms", "worst ms", "target ms");
    load.print("load day (read+apply)", "1000");
    chosen.print("day chosen in the list, first frame", "1000");
    std::fflush(stdout);
    return median(load.shown) < 1000 && median(chosen.shown) < 1000;
}

// Heavy single pages, read and put on a page; the page is kept while its memory is measured.
// The last is read up to the page's limits only.
static bool heavyPages(const QTemporaryDir &day, int runs)
{
    struct Heavy
    {
        const char *name;
        int strokes;
        int segments;
    };
    const Heavy heavy[] = {
        {"2,000 x 5 segments", 2000, 5}, {"at the page's limits", 100, 1666}, {"200 x 5,000 segments", 200, 5000}};
    std::printf("\nOne heavy page, %d runs\n", runs);
    std::printf("%-22s %10s %10s %10s %10s %10s %10s\n", "page", "points", "median ms", "worst ms", "held MB",
                "gone ms", "target ms");
    bool ok = true;
    for (const Heavy &h : heavy) {
        const QString path = day.filePath(QStringLiteral("heavy.xml"));
        const SceneState written = longStrokes(h.strokes, h.segments);
        if (!writeSceneStateFile(&written, path))
            return false;
        std::vector<double> ms;
        std::vector<double> gone;
        double held = 0;
        for (int r = 0; r < runs; ++r) {
            const double before = residentMb();
            QElapsedTimer t;
            t.start();
            SceneState state;
            if (!readSceneStateFile(path, &state))
                return false;
            auto *page = new BoardScene;
            page->applySceneState(&state);
            // The event loop turns once, as on screen: the new items are polished.
            QCoreApplication::processEvents();
            ms.push_back(t.nsecsElapsed() / 1e6);
            held = qMax(held, residentMb() - before);
            t.restart();
            delete page;
            gone.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("%-22s %10d %10.1f %10.1f %10.0f %10.1f %10s\n", h.name, h.strokes * h.segments * 3, median(ms),
                    *std::max_element(ms.begin(), ms.end()), held, median(gone), "3000");
        std::fflush(stdout);
        ok = ok && median(ms) < 3000;
    }
    return ok;
}

// Arguments: "day" or "heavy" runs that part only; a second one sets the number of runs.
int main(int argc, char **argv)
{
    QTemporaryDir appDir;
    qputenv("BRASKO_APP_DIR", appDir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", appDir.filePath(QStringLiteral("xdg-config")).toLocal8Bit());
    // Pages are saved as they change: their entries go nowhere.
    if (!writeUnreachableDeployment(appDir.path()))
        return 1;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    const QString part = app.arguments().value(1);
    const int runs = qMax(1, app.arguments().value(2, QStringLiteral("5")).toInt());
    QTemporaryDir day;
    bool ok = true;
    if (part != QLatin1String("heavy"))
        ok = loadDay(runs) && ok;
    if (part != QLatin1String("day"))
        ok = heavyPages(day, runs) && ok;
    std::printf("%s\n", ok ? "within targets" : "OVER TARGET");
    return ok ? 0 : 2;
}
