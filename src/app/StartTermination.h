#pragma once

#include "TerminationSignals.h"

#include <QObject>

#include <functional>

// SIGTERM, SIGHUP and SIGINT (shutdown, logout, a closed terminal) at every point of the
// program's life. Once the quit sequence is known (the main window exists), it runs. Before,
// nothing waits for the user: a box of the start open when the signal comes, or opened after
// it, is closed as the window system closes it, so that the start goes on to its end or to the
// quit sequence.
class StartTermination : public QObject
{
    Q_OBJECT
public:
    explicit StartTermination(QObject *parent = nullptr);
    ~StartTermination() override;

    // The signal received, 0 while none came.
    int signalNumber() const { return m_signal; }
    // Run at the first signal, or at once when one came already.
    void setQuitSequence(const std::function<void()> &quit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSignal(int signalNumber);
    void closeBoxes();

    TerminationSignals m_signals;
    int m_signal = 0;
    std::function<void()> m_quit;
};
