// Save of a 2,000-stroke page (5 curve segments and a tail per stroke): the part on the
// GUI thread (snapshot: page record and picture record; a direct render of the page for
// comparison) and the whole local save (snapshot, picture drawn, JPEG and state file
// written). Prints a table of median and worst times.
#include "BenchPage.h"
#include "BoardPageSnapshot.h"
#include "BoardScene.h"
#include "PathItemGroup.h"
#include "SaveBoardPageThread.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

static void addStrokes(BoardScene *scene, int strokes)
{
    addBenchStrokes(scene, strokes, 7);
}

struct Row
{
    const char *name;
    const char *target;
    std::vector<double> ms;
};

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static double sinceMs(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir appDir;
    qputenv("BRASKO_APP_DIR", appDir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", appDir.filePath(QStringLiteral("xdg-config")).toLocal8Bit());
    if (!writeUnreachableDeployment(appDir.path()))
        return 1;
    QApplication app(argc, argv);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    const int strokes = 2000;
    const int runs = 7;

    BoardScene page;
    page.setId(1);
    page.setCreateTime(QDateTime::currentDateTime());
    page.setSceneRect(0, 0, 5760, 3240);
    addStrokes(&page, strokes);

    Row snapshot{"snapshot (GUI)", "30", {}};
    Row collect{"  page record", "-", {}};
    Row render{"  picture", "-", {}};
    Row direct{"  (direct render)", "-", {}};
    Row whole{"whole local save", "200", {}};
    Row jpeg{"  picture drawn, JPEG written", "-", {}};
    Row xml{"  state written", "-", {}};
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        SceneState state;
        collectSceneState(&page, &state);
        collect.ms.push_back(sinceMs(t));
        QElapsedTimer part;
        part.start();
        PagePictureRecord::capture(&page, page.itemsBoundingRect().adjusted(-100, -100, 100, 100));
        render.ms.push_back(sinceMs(part));
        part.start();
        {
            QImage image(1920, 1080, QImage::Format_ARGB32);
            QPainter painter(&image);
            page.render(&painter, QRectF(image.rect()), page.itemsBoundingRect().adjusted(-100, -100, 100, 100),
                        Qt::KeepAspectRatio);
        }
        direct.ms.push_back(sinceMs(part));

        t.restart();
        const BoardPageSnapshot s = BoardPageSnapshot::take(&page);
        snapshot.ms.push_back(sinceMs(t));
        part.start();
        if (!SaveBoardPageThread::writePicture(s.picture(), s.imageFilePath, "JPG"))
            return 1;
        jpeg.ms.push_back(sinceMs(part));
        part.start();
        if (!writeSceneStateFile(&s.state, s.stateFilePath))
            return 1;
        xml.ms.push_back(sinceMs(part));
        whole.ms.push_back(sinceMs(t));
    }
    const BoardPageSnapshot s = BoardPageSnapshot::take(&page);
    std::printf("Page save, %d strokes x 5 segments, picture %dx%d, JPEG %lld bytes, state %lld bytes, %d runs\n",
                strokes, s.pictureSize.width(), s.pictureSize.height(),
                static_cast<long long>(QFileInfo(s.imageFilePath).size()),
                static_cast<long long>(QFileInfo(s.stateFilePath).size()), runs);
    std::printf("%-30s %10s %10s %10s\n", "step", "median ms", "worst ms", "target ms");
    for (const Row *row : {&snapshot, &collect, &render, &direct, &whole, &jpeg, &xml}) {
        std::printf("%-30s %10.1f %10.1f %10s\n", row->name, median(row->ms),
                    *std::max_element(row->ms.begin(), row->ms.end()), row->target);
    }
    const bool ok = median(snapshot.ms) < 30 && median(whole.ms) < 200;
    std::printf("%s\n", ok ? "within targets" : "OVER TARGET");
    return ok ? 0 : 2;
}
