#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// An ordinary user for the tests that must not run as root: "nobody". The tests run as root;
// they hand him his folders and start his processes through setpriv.
class OtherUser
{
public:
    // False, with the reason, when the test cannot act as him (not root, no setpriv, no user).
    static bool available(QString *why);
    static uint uid();
    static uint gid();
    // Gives path (and everything below it) to him.
    static bool give(const QString &path);
    // His session's environment: this process's with his home (HOME, XDG_CONFIG_HOME below it)
    // and, when given, his runtime folder (XDG_RUNTIME_DIR) and the application folder.
    static QProcessEnvironment session(const QString &home, const QString &runtime = QString(),
                                       const QString &appDir = QString());
    // Sets p up to run program as him (environment as set on p, no supplementary groups).
    static void prepare(QProcess &p, const QString &program, const QStringList &args = QStringList());
    // Whether another local account (a user id nobody has, no groups: neither root, nor him, nor
    // the owner) can read path: a file's content, a folder's list.
    static bool strangerCanRead(const QString &path);
};
