#pragma once

// How the calling thread's work stands against the machine's ordinary work.
class WorkPriority
{
public:
    WorkPriority() = delete;

    // The calling thread, and the threads it starts from then on, run ahead of ordinary work
    // where the system grants it (a raised nice value: root, or a user with that allowance);
    // false when it does not (the thread then runs as it did).
    static bool raiseCurrentThread();
};
