// Page state of a 2,000-stroke page (5 curve segments and a tail per stroke):
// collect + write, and read + apply. Prints a table of median and worst times.
#include "BenchPage.h"
#include "BoardScene.h"
#include "ScreenGeometry.h"
#include "PathItemGroup.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

static void fillPage(BoardScene *scene, int strokes)
{
    scene->setSceneRect(0, 0, 5760, 3240);
    addBenchStrokes(scene, strokes, 42);
}

struct Row
{
    const char *name;
    std::vector<double> ms;
};

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    const int strokes = 2000;
    const int runs = 7;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010301.xml"));

    BoardScene page;
    fillPage(&page, strokes);
    Row collectWrite{"collect + write", {}};
    Row readApply{"read + apply", {}};
    Row collectOnly{"  collect", {}};
    Row readOnly{"  read", {}};
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        SceneState state;
        collectSceneState(&page, &state);
        const double c = t.nsecsElapsed() / 1e6;
        if (!writeSceneStateFile(&state, path))
            return 1;
        collectWrite.ms.push_back(t.nsecsElapsed() / 1e6);
        collectOnly.ms.push_back(c);

        t.restart();
        SceneState loaded;
        if (!readSceneStateFile(path, &loaded))
            return 1;
        const double rd = t.nsecsElapsed() / 1e6;
        BoardScene rebuilt;
        rebuilt.applySceneState(&loaded);
        readApply.ms.push_back(t.nsecsElapsed() / 1e6);
        readOnly.ms.push_back(rd);
        if (loaded.pathItemGroups.size() != strokes)
            return 1;
    }
    std::printf("Page state, %d strokes x 5 segments, file %lld bytes, %d runs\n", strokes,
                static_cast<long long>(QFileInfo(path).size()), runs);
    std::printf("%-18s %10s %10s %10s\n", "step", "median ms", "worst ms", "target ms");
    for (const Row *row : {&collectWrite, &collectOnly, &readApply, &readOnly}) {
        const bool main = row->name[0] != ' ';
        std::printf("%-18s %10.1f %10.1f %10s\n", row->name, median(row->ms),
                    *std::max_element(row->ms.begin(), row->ms.end()), main ? "100" : "-");
    }
    const bool ok = median(collectWrite.ms) < 100 && median(readApply.ms) < 100;
    std::printf("%s\n", ok ? "within targets" : "OVER TARGET");
    return ok ? 0 : 2;
}
