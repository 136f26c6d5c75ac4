#include "CloudDiskPages.h"
#include "LocalServer.h"
#include "WebService.h"

// web-service [--latest-version V4.4.5] [--remark TEXT]
int main(int argc, char **argv)
{
    LocalServer server("web-service");
    std::string latestVersion = "V4.4.5";
    std::string remark;
    server.addOption("--latest-version", &latestVersion);
    server.addOption("--remark", &remark);
    if (!server.parseArgs(argc, argv))
        return 2;
    WebService service(server);
    service.installBraskoApi(latestVersion, remark);
    CloudDiskPages cloudDisk(server);
    return server.run();
}
