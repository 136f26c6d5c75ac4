// Loading a day of 20 pages of 2,000 strokes (5 curve segments and a tail each) through
// BoardView::loadBoardContent. Prints a table of median and worst times.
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
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

static SceneState pageState(int id, int strokes)
{
    QRandomGenerator rng{quint32(id)};
    SceneState state;
    state.id = id;
    state.createTime = QDateTime(QDate(2026, 3, 9), QTime(9, 0));
    state.updateTime = state.createTime;
    state.rect = QRectF(0, 0, 5760, 3240);
    state.pen = QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int s = 0; s < strokes; ++s) {
        PathItemGroupState group;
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
        tail.pen = state.pen;
        tail.points = {p, p + QPointF(3, 2), p + QPointF(6, 1)};
        state.sharpLineItems.append(tail);
    }
    return state;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    const int pages = 20;
    const int strokes = 2000;
    const int runs = 5;

    QTemporaryDir day;
    QStringList names;
    for (int id = 1; id <= pages; ++id) {
        const QString name = QStringLiteral("260309") + QString::asprintf("%02d", id);
        const SceneState state = pageState(id, strokes);
        if (!writeSceneStateFile(&state, day.filePath(name + QStringLiteral(".xml"))))
            return 1;
        names << name;
    }
    const QString list = day.filePath(QStringLiteral("20260309.pagelist"));
    QFile f(list);
    if (!f.open(QIODevice::WriteOnly) || f.write(PageListFile::toXml(names)) < 0)
        return 1;
    f.close();

    BoardView view;
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        if (!view.loadBoardContent(list) || view.scenes.size() != pages)
            return 1;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    view.contentWriter()->waitForIdle(5000);
    BoardScene::waitForSaves(5000);
    std::printf("Day of %d pages x %d strokes (5 segments and a tail each), %d runs\n", pages, strokes, runs);
    std::printf("%-22s %10s %10s %10s\n", "step", "median ms", "worst ms", "target ms");
    std::printf("%-22s %10.1f %10.1f %10s\n", "load day (read+apply)", median(ms),
                *std::max_element(ms.begin(), ms.end()), "1000");
    const bool ok = median(ms) < 1000;
    std::printf("%s\n", ok ? "within targets" : "OVER TARGET");
    return ok ? 0 : 2;
}
