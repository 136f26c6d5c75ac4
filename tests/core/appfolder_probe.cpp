// Run from the folder it lies in, as the program is: prints the application folder it takes
// and the web service the deployment settings there name.
#include "AppFolder.h"
#include "Deployment.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << AppFolder::appDir().absolutePath() << '\n' << Deployment::webServiceBaseUrl() << '\n';
    return 0;
}
