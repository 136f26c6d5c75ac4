#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class VideoApi;

// The classroom device's commands of one page session, sent one after the other on the
// line's own client, each bounded by the client's time-out. A command added while another
// one waits for the device goes after it; a command added with a kind takes the place of a
// command of that kind not yet sent (the newest selection wins). A command runs at once when
// the line is free (its caller waits in the client's local event loop, as for any device
// request), otherwise when its turn comes.
//
// A command that times out is reported at once (its result false, the client's errorCode()
// RequestTimeout), so the page tells a silent device within the client's time-out. The
// device may still carry it out: the line sends nothing more until its late answer has come
// or was given up (VideoApi::kLateAnswerMs, no longer than a command's own time-out), so that
// the device takes the commands in the order given and no command waits longer than that
// behind a silent one. A late answer goes to the command's late handler, so that the page
// shows what the device did.
//
// Ending the line drops the commands not yet sent and the results still due, sends the
// closing commands (after a late answer awaited, like any command: the stop of a page that
// was left reaches the device after a start it carries out late) and deletes the line once
// they are through (so lines are made with new). Leaving is never held up: the line sends
// them on its own. No line sends while a line ended before it still has closing commands to
// send: the device gets a page's last commands before the next page's first.
class DeviceCommandLine : public QObject
{
    Q_OBJECT
public:
    using Command = std::function<bool(VideoApi &api)>;
    // The command's result, with the client, whose error() tells why it failed.
    using Done = std::function<void(bool ok, VideoApi &api)>;
    // After the command timed out: whether the device answered it late, and ok as the
    // command's result would have been.
    using Late = std::function<void(bool answered, bool ok, VideoApi &api)>;

    // What the page does with a command whose effect it shows only once the device has
    // carried it out: answered runs when the device answered it (ok as the command's test
    // read the answer, errorCode() telling why not), in time or late; timedOut runs at its
    // time-out, for the page to tell it; unanswered when no answer came, in time or late.
    struct Follow
    {
        std::function<void(bool ok, VideoApi &api)> answered;
        std::function<void(VideoApi &api)> timedOut;
        std::function<void()> unanswered;
    };

    explicit DeviceCommandLine(QObject *parent = nullptr);
    ~DeviceCommandLine() override;

    void add(Command command, Done done = Done(), const QString &kind = QString(), Late late = Late());
    // The next step of the sequence whose result is being handled: it goes before every
    // command waiting, after the steps that result added already.
    void addNext(Command command, Done done = Done(), Late late = Late());
    // add() and addNext() of a command that the page follows.
    void follow(Command command, const Follow &follow, const QString &kind = QString());
    void followNext(Command command, const Follow &follow);
    void end(const QList<Command> &closing = QList<Command>());

    bool hasEnded() const { return m_ended; }
    // No command is out, none waits and the device is not finishing one that timed out.
    bool isIdle() const;

    // A command that only waits, in a local event loop.
    static Command pause(int ms);
    // No line of the program has a command out or waiting.
    static bool allIdle();

signals:
    // Everything added so far has been sent and handled.
    void idle();

private slots:
    void run();
    void onLateAnswerEnded(bool answered, bool ok);

private:
    struct Item
    {
        Command command;
        Done done;
        Late late;
        QString kind;
        bool closing = false;
    };

    bool mayRun() const;
    static Done followDone(const Follow &follow);
    static Late followLate(const Follow &follow);
    bool holdsLaterLines() const { return m_ended && m_closingLeft > 0; }
    void finish();
    static void wakeWaitingLines();
    static QList<DeviceCommandLine *> &lines();

    VideoApi *m_api = nullptr;
    QList<Item> m_items;
    int m_nextAt = 0;
    bool m_running = false;
    bool m_ended = false;
    int m_closingLeft = 0;
    // The late handler of the command whose late answer is awaited.
    Late m_lateHandler;
};
