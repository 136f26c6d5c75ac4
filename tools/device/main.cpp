// The classroom recording device stand-in, on a loopback address (default 127.0.0.42):
//   HTTP control and listing on --http-port or --port (80), files of --root on --file-port (9090),
//   RTSP /film on --rtsp-port (554) and /sd_stream<n> on --stream-base + 1000 n (1554);
//   --rtsp-port 0 leaves the streams out; --film-size WxH sizes /film (320x180). --user and
//   --password-file (or BRASKO_DEVICE_PASSWORD): the listing account.
// Prints "PORT <control port>" once everything listens. See DeviceControl.h for the
// state controls; the fault rules and logs of LocalServer apply to both HTTP ports.
#include "DeviceControl.h"
#include "DeviceFiles.h"
#include "DeviceRtsp.h"
#include "LocalServer.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    static char portFlag[] = "--port";
    for (char *&a : args)
        if (std::string(a) == "--http-port")
            a = portFlag;
    std::string defaults[] = {"--host", "127.0.0.42", "--port", "80"};
    args.insert(args.begin() + 1, {&defaults[0][0], &defaults[1][0], &defaults[2][0], &defaults[3][0]});

    LocalServer server("device-simulator");
    std::string filePort = "9090", rtspPort = "554", streamBase = "1554", user = "tavok", password = "tavok",
                filmSize = "320x180";
    server.addOption("--file-port", &filePort);
    server.addOption("--rtsp-port", &rtspPort);
    server.addOption("--stream-base", &streamBase);
    server.addOption("--user", &user);
    server.addSecret("--password", "BRASKO_DEVICE_PASSWORD", "password", &password);
    server.addOption("--film-size", &filmSize);
    if (!server.parseArgs(int(args.size()), args.data()))
        return 2;
    // Ends with the test or script that started it, unless it runs for named processes.
    if (!server.watchesProcesses())
        prctl(PR_SET_PDEATHSIG, SIGTERM);

    // Small answers go out at once instead of waiting for the peer's delayed ACK.
    server.http().set_tcp_nodelay(true);
    DeviceControl control(server, server.root());
    control.setAccount(user, password);

    DeviceFiles files(server.root(), [&control] { return control.chunkedFiles(); });
    if (!files.start(server.host(), std::atoi(filePort.c_str())))
        return 1;

    std::unique_ptr<DeviceRtsp> rtsp;
    if (std::atoi(rtspPort.c_str()) > 0) {
        rtsp = std::make_unique<DeviceRtsp>();
        if (!rtsp->start(server.host(), std::atoi(rtspPort.c_str()), std::atoi(streamBase.c_str()), filmSize))
            return 1;
    }
    return server.run();
}
