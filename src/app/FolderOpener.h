#pragma once

#include <QObject>
#include <QUrl>

// Opens local folders for QDesktopServices::openUrl (file addresses) through the desktop's
// opener; when that cannot happen (no opener, or it fails) the failure goes to the daily log
// and the user is told in a message box. Web addresses go to the same opener (a failure is
// logged), so that the browser it may start runs with the user's own umask.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    explicit FolderOpener(QObject *parent = nullptr);

    // Makes this object the handler of file and web addresses for QDesktopServices::openUrl.
    void install();

public slots:
    void open(const QUrl &url);
    void openWeb(const QUrl &url);
};
