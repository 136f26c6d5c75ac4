#pragma once

#include <QObject>
#include <QTimer>

class QNetworkReply;

// Aborts a network reply that has not finished within the given time; every
// transfer of the program gets one. Progress restarts the clock when asked to.
class ReplyTimeout : public QObject
{
    Q_OBJECT
public:
    ReplyTimeout(QNetworkReply *reply, int timeoutMs, bool restartOnProgress = false);

    static ReplyTimeout *watch(QNetworkReply *reply, int timeoutMs, bool restartOnProgress = false);
    // True when the reply was aborted by its timer.
    static bool timedOut(const QNetworkReply *reply);

private:
    void onTimeout();

    QNetworkReply *m_reply;
    QTimer m_timer;
};
