#pragma once

class QThread;

// Threads left to end on their own (a download whose window went, a thread that frees itself):
// counted from adopt() until they finish, so that the program's end can wait for them and no
// thread runs on while the process takes itself apart.
class DetachedThreads
{
public:
    DetachedThreads() = delete;

    // Counts t until its finished signal (at once when it never started or already ended).
    static void adopt(QThread *t);
    // Waits up to msecs for every adopted thread to finish; false when some still run.
    static bool waitAll(int msecs);
    static int running();
};
