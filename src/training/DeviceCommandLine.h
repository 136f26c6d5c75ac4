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
// A command that times out may still be carried out by the device later: the line sends
// nothing more until the device has finished it (its late answer, bounded by the client), so
// that the device takes the commands in the order given; only the closing commands of an
// ended line go without waiting (leaving a page is never held up). A command with a kind
// sets a state (the main picture): after such a time-out the newest command of its kind is
// sent again once the device has finished the old one, and its result is the one reported,
// so the page counts as in step only when the device holds the state the page shows.
//
// Ending the line drops the commands not yet sent and the results still due, sends the
// closing commands and deletes the line once they are through (so lines are made with new). No line sends while a line
// ended before it still has closing commands to send: the device gets a page's last
// commands before the next page's first.
class DeviceCommandLine : public QObject
{
    Q_OBJECT
public:
    using Command = std::function<bool(VideoApi &api)>;
    // The command's result, with the client, whose error() tells why it failed.
    using Done = std::function<void(bool ok, VideoApi &api)>;

    // How often a state command that timed out is sent again before its failure is reported.
    static constexpr int kMaxResends = 2;

    explicit DeviceCommandLine(QObject *parent = nullptr);
    ~DeviceCommandLine() override;

    void add(Command command, Done done = Done(), const QString &kind = QString());
    // The next step of the sequence whose result is being handled: it goes before every
    // command waiting, after the steps that result added already.
    void addNext(Command command, Done done = Done());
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
    void onLateAnswerEnded();

private:
    struct Item
    {
        Command command;
        Done done;
        QString kind;
        bool closing = false;
        int resends = 0;
    };

    bool mayRun() const;
    bool hasKind(const QString &kind) const;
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
};
