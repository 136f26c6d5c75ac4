#pragma once

#include <QApplication>
#include <QVariant>

class QLocalServer;
class QLocalSocket;

// The application object: turns language changes into languageChanged(), runs the update
// check, keeps the single-instance channel of its user and opens folders through the
// desktop's opener (a failure is told).
class SingleInstanceApplication : public QApplication
{
    Q_OBJECT
public:
    SingleInstanceApplication(int &argc, char **argv);

    // The user's single-instance channel "Brasko_LocalServer": in his temporary folder when
    // nobody else writes there (TMPDIR), else in his runtime folder (XDG_RUNTIME_DIR), else in
    // a folder of his own made in the shared temporary folder. Empty when none is his.
    static QString channelPath();
    // Probes the channel for 1000 ms: false when another instance of this user answered (this
    // one ends). Otherwise listens on it, a stale socket removed first (a failure is logged),
    // and returns true.
    static bool claimChannel(QLocalSocket &socket, QLocalServer &server);

    bool event(QEvent *e) override;

    // "V4.4.6" against "V4.4.5": the first character dropped, parts compared as
    // numbers (text that is no number counts as 0); other part counts are never newer.
    static bool isNewerVersion(const QString &remote, const QString &local);

signals:
    void languageChanged();

public slots:
    void checkForUpdate();
    void onGetLatestVersion(int code, QString msg, QVariant data);
    void showUpdaterTooltip(QString remark);
};
