#include "CloudDiskPages.h"
#include "LocalServer.h"
#include "WebService.h"

// web-service [--latest-version V4.4.5] [--remark TEXT] [--object-root DIR]
int main(int argc, char **argv)
{
    LocalServer server("web-service");
    std::string latestVersion = "V4.4.5";
    std::string remark;
    server.addOption("--latest-version", &latestVersion);
    server.addOption("--remark", &remark);
    // The object storage's folder: cloud boards are listed only while their objects are stored.
    std::string objectRoot;
    server.addOption("--object-root", &objectRoot);
    if (!server.parseArgs(argc, argv))
        return 2;
    WebService service(server, objectRoot);
    service.installBraskoApi(latestVersion, remark);
    CloudDiskPages cloudDisk(server);
    return server.run();
}
