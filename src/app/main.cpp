#include "Globals.h"
#include "Settings.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Globals::initGlobals();
    Settings::initDefaults();
    Globals::loadLanguage();
    QWidget w;
    w.show();
    return app.exec();
}
