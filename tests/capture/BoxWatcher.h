#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QDialog;
class QWidget;

// One message box as the user saw it.
struct Box
{
    QString title;
    QString subject;
    QString message;
    QString ok;
    QString cancel;
};

// Answers every message box that opens: notes its texts, keeps it open for holdMs, then
// presses its cancel button when it has one, else OK.
class BoxWatcher : public QObject
{
public:
    explicit BoxWatcher(int holdMs = 100);

    QList<Box> boxes;
    std::function<void(const Box &, QDialog *)> onOpen;

    int count(const QString &title) const;

private:
    static QString text(QWidget *box, const char *name);
    void poll();

    int m_holdMs;
    QTimer m_poll;
    QList<QPointer<QDialog>> m_seen;
};
