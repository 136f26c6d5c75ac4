#include "BothLanguages.h"

#include <QCoreApplication>
#include <QTranslator>

bool BothLanguages::run(const std::function<void(const QString &language)> &body)
{
    for (const char *language : {"zh", "en"}) {
        QTranslator translator;
        const QString file = QStringLiteral(":/resources/languages/bk_%1.qm")
                                 .arg(QLatin1String(language) == QLatin1String("zh") ? "CN" : "EN");
        if (!translator.load(file))
            return false;
        QCoreApplication::installTranslator(&translator);
        body(QLatin1String(language));
        QCoreApplication::removeTranslator(&translator);
    }
    return true;
}
