#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

// The channel through which the starts of a program by one user find each other: a local
// socket in a folder only this user may enter (made 0700 and checked on the opened folder: his
// own, not a link, nobody else may enter), so that no other user can take its name, listen on
// it or answer through it. A lock beside the socket, held for as long as the holder lives,
// tells a socket left by an ended holder from a live one. The holder answers each connection of
// this user's with a byte as it takes it: the kernel takes connections for a holder that is
// stopped or hung, so a start counts a holder as running only once it answered. Only this
// user counts on either side
// all the same: the holder's credentials are checked before a start trusts it, and connections
// of other users are dropped unheard.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    enum State {
        Free,            // nobody holds it (only from probe)
        Listening,       // this object holds it now
        HeldByThisUser,  // another process of this user holds it and answered the connection
        HeldByOtherUser, // a process of another user (root) answers there: neither trusted nor usable
        NotAnswering,    // held, but not answering within the wait (stopped, hung, or starting)
        Unavailable      // cannot be held (errorString says why)
    };

    explicit InstanceChannel(QObject *parent = nullptr);
    ~InstanceChannel() override;

    // The socket's name for a folder (its canonical path), the same for every path of it:
    // "<base>-<16 hex digits of the path's SHA-256>".
    static QString name(const QString &base, const QString &folder);

    // Connects to a holder of the channel name in any of folders that is this user's private
    // folder (the connection stays open while this object lives); when nobody holds it, listens
    // on it in the first of folders that is (or can be made) his private folder and that others
    // cannot move away; the folders passed over are skipped() (another user's, say). A holder
    // that does not answer is waited for up to waitMs. HeldByOtherUser leaves no connection
    // open.
    State claim(const QStringList &folders, const QString &name, int waitMs);
    // Who holds the channel in any of folders that is his, without taking it or making any
    // folder: Free, HeldByThisUser (the connection is closed at once), HeldByOtherUser,
    // NotAnswering, or Unavailable (no folder is missing or his).
    static State probe(const QStringList &folders, const QString &name, int waitMs, uint *holderUid = nullptr);

    // This user's home folder as his account names it (empty when it names none).
    static QString accountHome();

    bool isListening() const { return m_listener >= 0; }
    // The folder the last claim used.
    QString folder() const { return m_folder; }
    // The user id of the holder found by the last claim.
    uint holderUid() const { return m_holderUid; }
    QString errorString() const { return m_error; }
    // Why the folders before the one the last claim used were passed over, one line each.
    QStringList skipped() const { return m_skipped; }

    // True when connections came since the last call (each was taken, answered and closed at
    // once); those waiting are taken now, without newConnection (before an event loop runs).
    bool takePendingConnections();
    void close();

signals:
    // A process of this user connected (one signal per connection).
    void newConnection();

private:
    void acceptWaiting(bool signal);

    int m_listener = -1;
    int m_connection = -1;
    int m_folderFd = -1;
    int m_lock = -1;
    QString m_name;
    QString m_folder;
    QSocketNotifier *m_notifier = nullptr;
    int m_pending = 0;
    uint m_holderUid = 0;
    QString m_error;
    QStringList m_skipped;
};
