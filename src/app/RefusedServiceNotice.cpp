#include "RefusedServiceNotice.h"

#include "LocalServiceCheck.h"
#include "Logger.h"
#include "MessageBoxCustom.h"

#include <QCoreApplication>
#include <QPointer>

RefusedServiceNotice::RefusedServiceNotice(QObject *parent)
    : QObject(parent)
{}

void RefusedServiceNotice::install()
{
    QPointer<RefusedServiceNotice> notice(new RefusedServiceNotice(QCoreApplication::instance()));
    LocalServiceCheck::setRefusalListener([notice](const QString &service, const QString &why) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [notice, service, why] {
                if (notice)
                    notice->tell(service, why);
            },
            Qt::QueuedConnection);
    });
}

void RefusedServiceNotice::tell(const QString &service, const QString &why)
{
    if (m_told.contains(service))
        return;
    m_told.insert(service);
    Logger::s_add(QStringLiteral("Local service %1 not used: %2; nothing was sent to it").arg(service, why));
    MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Information"), tr("A service was not used"), Qt::AlignLeft | Qt::AlignVCenter,
        tr("Brasko sent nothing to the service at %1 on this computer: it is not proven to be yours (a program of "
           "another account may listen there). Your work is kept and goes out once the service is yours; start "
           "Brasko with its start script to have its own services.")
            .arg(service),
        Qt::AlignLeft | Qt::AlignTop, tr("Sure"), QString(), MessageBoxCustom::PrimaryOk);
}
