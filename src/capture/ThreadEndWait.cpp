#include "ThreadEndWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

void ThreadEndWait::wait(QThread *thread)
{
    if (!thread->isRunning())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // The thread may have finished while the connection was being made.
        if (!thread->isFinished())
            loop.exec();
    }
    thread->wait();
}
