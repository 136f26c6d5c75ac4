// Child of test_boardquit: the board as the program runs it, quit as the program quits on
// SIGTERM, SIGHUP or SIGINT (the page on screen saved, then the window goes with its bounded
// wait for the saves). Draws on the first page, opens a new page (the first page's save
// starts), draws on it, prints "page <name>" for each page and "ready", then waits for a
// signal.
#include "AppResources.h"
#include "BoardViewTestSupport.h"
#include "NetworkAccess.h"
#include "ScreenGeometry.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <cstdio>

namespace {

qint64 g_clock = 1000;

void announce(const char *line, const QString &value = QString())
{
    if (value.isEmpty())
        std::printf("%s\n", line);
    else
        std::printf("%s %s\n", line, qPrintable(value));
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

    auto *view = new BoardView;
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        return 2;
    boardviewtest::drawStroke(view, 200, &g_clock);
    announce("page", view->boardScene()->fileNameNoSuffix());
    view->onNewBoard();
    boardviewtest::drawStroke(view, 400, &g_clock);
    announce("page", view->boardScene()->fileNameNoSuffix());

    TerminationSignals termination;
    if (!termination.isInstalled())
        return 3;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, view, [view] {
        view->saveCurrentBoardScene(false);
        QCoreApplication::quit();
    });
    announce("ready");
    const int code = QApplication::exec();
    delete view;
    return code;
}
