// Child of test_capturekill: records the screen (with a SyncWindow on it) and the sound
// server's sources into the file named by its first argument until it is killed, or until
// another thread calls exit() after the milliseconds of its second argument. Prints
// "clock <time 0 of the file> <base of the window> <return of the start>" once the take's
// clock has started (the window paints again from the return on).
#include "CaptureManager.h"
#include "SyncWindow.h"
#include "TakeSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    useRealEndpoints(true, true);
    const qint64 base = QDateTime::currentMSecsSinceEpoch();
    SyncWindow window(base);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    CaptureManager engine;
    engine.setFileName(QString::fromLocal8Bit(argv[1]));
    engine.start();
    std::printf("clock %lld %lld %lld\n", static_cast<long long>(engine.clockStart()), static_cast<long long>(base),
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
    if (argc > 2) {
        const int ms = std::atoi(argv[2]);
        std::thread([ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            std::exit(3);
        }).detach();
    }
    return app.exec();
}
