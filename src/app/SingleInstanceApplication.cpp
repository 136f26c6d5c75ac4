#include "SingleInstanceApplication.h"

#include <QEvent>

SingleInstanceApplication::SingleInstanceApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool SingleInstanceApplication::event(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        setApplicationDisplayName(QObject::tr("Brasko"));
        emit languageChanged();
    }
    return QApplication::event(e);
}

void SingleInstanceApplication::checkForUpdate()
{
}

void SingleInstanceApplication::onGetLatestVersion(int code, QString msg, QVariant data)
{
    Q_UNUSED(code)
    Q_UNUSED(msg)
    Q_UNUSED(data)
}

void SingleInstanceApplication::showUpdaterTooltip(QString remark)
{
    Q_UNUSED(remark)
}
