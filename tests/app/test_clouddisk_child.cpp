// Opens the cloud-disk window the way the program does (the window made at start, its page and
// browser engine when first shown), waits for the login page, then quits through the event loop
// and ends as the program ends: the window goes, then the application.
// argv[1]: "attached" (the page in the window), "detached" (the page full screen at the quit) or
// "kept" (the window never deleted, as a window its owner leaves to the end of the process).
// Prints "engine at start: 0|1", then "page loaded" and "engine after show: 0|1", or "no page".
#include "Globals.h"
#include "SingleInstanceApplication.h"
#include "WebEngineView.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
bool engineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}
} // namespace

int main(int argc, char **argv)
{
    // As the program: the browser engine, loaded later, needs contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    SingleInstanceApplication app(argc, argv);
    Globals::initGlobals();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("attached");

    auto *window = new WebEngineView;
    std::unique_ptr<WebEngineView> owner(mode == "kept" ? nullptr : window);
    std::printf("engine at start: %d\n", engineLoaded() ? 1 : 0);
    window->showCloudDisk();
    if (!window->webView()) {
        std::printf("no page\n");
    } else {
        QSignalSpy loaded(window->webView(), SIGNAL(loadFinished(bool)));
        if (!loaded.wait(30000) || !loaded.at(0).at(0).toBool())
            return 3;
        std::printf("page loaded\nengine after show: %d\n", engineLoaded() ? 1 : 0);
        if (mode == "detached")
            window->slot_handleJsCommand(QStringLiteral("fullScreen"));
    }
    std::fflush(stdout);
    QTimer::singleShot(300, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
