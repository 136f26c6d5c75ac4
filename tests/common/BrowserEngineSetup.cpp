#include "BrowserEngineSetup.h"

#include "BrowserSandbox.h"

#include <QCoreApplication>

BrowserEngineSetup::BrowserEngineSetup()
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    BrowserSandbox::switchOffForRoot();
    qputenv("XDG_DATA_HOME", m_data.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", m_data.filePath(QStringLiteral("cache")).toUtf8());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
