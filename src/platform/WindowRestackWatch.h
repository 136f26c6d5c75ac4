#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QWindow>

// Tells when the X server restacks (or moves) one of the program's top-level windows, also
// at the request of another program: no event of the toolkit's says so.
class WindowRestackWatch
    : public QObject
    , public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // The application's one watch, made at the first call.
    static WindowRestackWatch *instance();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void restacked(WId window);

private:
    explicit WindowRestackWatch(QObject *parent);
};
