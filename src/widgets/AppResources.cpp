#include "AppResources.h"

#include <QDir>
#include <QFont>

void AppResources::initResources()
{
    Q_INIT_RESOURCE(brasko);
    // The interface font of the pictures and style sheet; the system has its own CJK face.
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
}
