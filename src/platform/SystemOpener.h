#pragma once

#include "UserProcess.h"

#include <QObject>
#include <QString>
#include <QUrl>

// Hands an address to the desktop's opener ("xdg-open", looked up on PATH), which shows a
// folder in the file manager or a file in its program. The opener may keep running while that
// program runs: silence means it opened. It runs with the user's own umask.
class SystemOpener : public QObject
{
    Q_OBJECT
public:
    // Starts the opener for url. The object tells through failed() when the opener is missing,
    // cannot start or ends with an error, and frees itself once the opener has ended.
    static SystemOpener *open(const QUrl &url);

signals:
    void failed(const QString &reason);

private:
    SystemOpener() = default;
    void fail(const QString &reason);

    UserProcess m_process;
};
