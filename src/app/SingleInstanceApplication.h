#pragma once

#include <QApplication>
#include <QStringList>
#include <QVariant>

class InstanceChannel;

// The application object: makes what the process makes its user's alone (PrivateFiles), turns
// language changes into languageChanged(), runs the update check, keeps the single-instance
// channel of its user and folder and opens folders through the desktop's opener (a failure is
// told).
class SingleInstanceApplication : public QApplication
{
    Q_OBJECT
public:
    SingleInstanceApplication(int &argc, char **argv);

    enum ChannelClaim {
        FirstInstance,  // this start listens on the channel and runs
        AlreadyRunning, // another instance answered: this start ends quietly
        ChannelRefused  // the channel can be neither reached nor held: this start ends, told
    };
    // The single-instance channel "Brasko_LocalServer" of this user and application folder:
    // its name, and the folders it may lie in, the first that is (or can be made) his alone and
    // that nobody else can move away: ".instance-<user id>" in the application folder, else (a
    // folder that cannot be made private, as on a stick's filesystem, or one others may write)
    // his runtime folder "/run/user/<user id>/brasko", then ".cache/brasko-instance" in his home
    // (HOME, then his account's), last "/tmp/brasko-<user id>". A place another user took is
    // passed over. The same whatever the environment says about runtime or temporary folders.
    static QString channelName();
    static QStringList channelFolders();
    // Probes the channel (a holder that does not answer is waited for 5000 ms), else
    // listens on it. ChannelRefused is logged, with the reason for the user in *reason (in his
    // language): another instance on the same folder cannot be ruled out, so this one must not
    // run.
    static ChannelClaim claimChannel(InstanceChannel &channel, QString *reason);
    // The box that tells why this start ends.
    static void tellStartRefused(const QString &reason);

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
