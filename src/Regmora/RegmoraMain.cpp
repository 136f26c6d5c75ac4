#include "RegmoraApp.h"

int main()
{
    theApp.InitInstance();
    return theApp.exitCode();
}
