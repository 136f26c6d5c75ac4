#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

// Runs the application's event loop as the program does after start-up, until something quits
// it (a quit sequence, say) or timeoutMs pass; false when the time ran out.
inline bool runProgramEventLoop(int timeoutMs)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(timeoutMs);
    QCoreApplication::exec();
    return !timedOut;
}
