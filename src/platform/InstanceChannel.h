#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// The channel through which the starts of a program by one user find each other: an abstract
// local socket, so no file is left behind, no folder decides where it lies and it goes with the
// process that holds it. Only this user counts on either side: the holder's credentials are
// checked before a start trusts it, and connections of other users are dropped unheard.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    enum State {
        Free,            // nobody holds it (only from probe)
        Listening,       // this object holds it now
        HeldByThisUser,  // another process of this user holds it and took the connection
        HeldByOtherUser, // a process of another user holds the name: neither trusted nor usable
        NotAnswering,    // held, but taking no connection within the wait
        Unavailable      // cannot be held (errorString says why)
    };

    explicit InstanceChannel(QObject *parent = nullptr);
    ~InstanceChannel() override;

    // The name of the channel base for this user and folder (its canonical path):
    // "<base>-<user id>-<16 hex digits of the path's SHA-256>".
    static QString name(const QString &base, const QString &folder);

    // Connects to the channel (the connection stays open while this object lives) or, when
    // nobody holds it, listens on it. A holder that takes no connection is waited for up to
    // waitMs. HeldByOtherUser leaves no connection open.
    State claim(const QString &name, int waitMs);
    // Who holds the channel, without taking it: Free, HeldByThisUser (the connection is closed
    // at once), HeldByOtherUser, NotAnswering or Unavailable.
    static State probe(const QString &name, int waitMs, uint *holderUid = nullptr);

    bool isListening() const { return m_listener >= 0; }
    // The user id of the holder found by the last claim.
    uint holderUid() const { return m_holderUid; }
    QString errorString() const { return m_error; }

    // True when connections came since the last call (each was taken and closed at once).
    bool takePendingConnections();
    void close();

signals:
    // A process of this user connected (one signal per connection).
    void newConnection();

private:
    void acceptWaiting();

    int m_listener = -1;
    int m_connection = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_pending = 0;
    uint m_holderUid = 0;
    QString m_error;
};
