// Child of test_killtrials: draws, saves, adds and switches pages and changes a setting in
// a loop, like a teacher at the board, until it is killed. Each save that has finished is
// announced on standard output ("saved <state file> <records>"), each setting written
// ("setting <address>"), each page added ("adding", then "added <name>"). With --check it only starts, loads the day and quits as the
// program does.
#include "AppFolder.h"
#include "AppResources.h"
#include "BaseScene.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "NetworkAccess.h"
#include "SaveBoardContentThread.h"
#include "SceneState.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Settings.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>

namespace {

qint64 g_clock = 1000;

int records(const SceneState &s)
{
    return s.pixmapItems.size() + s.standardPixmapItems.size() + s.rectShapeItems.size() + s.lineItems.size() +
           s.triangleItems.size() + s.pathItemGroups.size() + s.sharpLineItems.size() + s.pointItems.size();
}

void draw(BoardView *view, QRandomGenerator &random)
{
    QWidget *vp = view->viewport();
    view->boardScene()->setClock([] { return g_clock; });
    const int y = 100 + random.bounded(700);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, y));
    for (int x = 130; x <= 700; x += 60) {
        g_clock += 30;
        const QPoint p(x, y + random.bounded(40));
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(700, y + 50));
}

void announceSave(BoardView *view)
{
    BoardScene *page = view->boardScene();
    view->saveCurrentBoardScene(true);
    if (!BoardScene::waitForSaves(10000) || !view->contentWriter()->waitForIdle(10000))
        return;
    const QString path = BaseScene::getContentDirByDate(page->createTime().date())
                             .filePath(page->fileNameNoSuffix() + QStringLiteral(".xml"));
    SceneState state;
    if (readSceneStateFile(path, &state))
        std::printf("saved %s %d\n", qPrintable(path), records(state));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nqt.*=false"));
    QApplication app(argc, argv);
    AppResources::initResources();
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(&app);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    const bool check = app.arguments().contains(QStringLiteral("--check"));
    const quint32 seed = app.arguments().value(1).toUInt();
    QRandomGenerator random(seed);
    // What the program's start does before anything is written.
    AppFolder::removeInterruptedWrites();

    auto *view = new BoardView;
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        return 2;
    // The page a start opens is listed before anything is drawn on it.
    for (BoardScene *page : view->scenes)
        std::printf("added %s\n", qPrintable(page->fileNameNoSuffix()));
    std::fflush(stdout);
    if (check) {
        view->saveCurrentBoardScene(false);
        view->contentWriter()->waitForIdle(10000);
        BoardScene::waitForSaves(10000);
        delete view;
        return 0;
    }
    std::printf("started\n");
    std::fflush(stdout);
    for (;;) {
        draw(view, random);
        const int step = random.bounded(10);
        if (step < 4) {
            announceSave(view);
        } else if (step < 6) {
            std::printf("adding\n");
            std::fflush(stdout);
            view->onNewBoard();
            std::printf("added %s\n", qPrintable(view->boardScene()->fileNameNoSuffix()));
            std::fflush(stdout);
        } else if (step < 8 && view->scenes.size() > 1) {
            view->onSceneSelected(view->scenes.at(random.bounded(view->scenes.size())));
        } else if (step == 8) {
            const QString address = QStringLiteral("127.0.0.%1").arg(1 + random.bounded(250));
            Settings().setTrainingIP(address);
            std::printf("setting %s\n", qPrintable(address));
            std::fflush(stdout);
        }
        QCoreApplication::processEvents();
    }
}
