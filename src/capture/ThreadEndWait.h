#pragma once

class QThread;

// Waits until a started thread has finished. On the GUI thread the wait runs a local event
// loop, so queued signals and animations go on meanwhile; elsewhere it blocks.
class ThreadEndWait
{
public:
    static void wait(QThread *thread);
};
