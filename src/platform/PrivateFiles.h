#pragma once

// What the program makes is its user's alone: from setUp() on, the process makes its files 0600
// and its folders 0700 (its umask is 077), wherever they are made. What other accounts must read
// on purpose gets its mode set where it is written. The programs it starts for the user (an
// opener and what it opens, the updater, the program itself again) get his own umask back: see
// UserProcess.
#include <QString>

class PrivateFiles
{
public:
    PrivateFiles() = delete;

    // Once, as the program starts (later calls change nothing).
    static void setUp();
    // Gives the process the umask the user started the program with: for a child between fork
    // and exec (async-signal-safe); nothing before setUp().
    static void restoreUserUmask();
    // Takes from path (as it stands: a link is left alone) every right of others, when it is
    // this user's; true when it is his alone afterwards.
    static bool makeOwn(const QString &path);
};
