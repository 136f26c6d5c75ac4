#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Tells the user, once for each service, that the program sent nothing to a service on this
// machine that is not his (LocalServiceCheck's refusals, from any thread): a line in the log
// and a box in his language. What was not sent stays where it is kept (the upload queue, the
// page list) for a later try.
class RefusedServiceNotice : public QObject
{
    Q_OBJECT
public:
    // Becomes the listener of the refusals for the rest of the process; call on the GUI thread.
    static void install();

private:
    explicit RefusedServiceNotice(QObject *parent);
    void tell(const QString &service, const QString &why);

    QSet<QString> m_told;
};
