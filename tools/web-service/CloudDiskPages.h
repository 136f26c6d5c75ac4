#pragma once

#include "LocalServer.h"

#include <string>

// The cloud-disk web pages under "/clouddisk" (also below "/disk", the path of the default
// cloud-disk base URL): the embedded login page and the disk page, whose script talks to the
// program's "Dialog" object through qwebchannel.js; the page the system browser opens; a file
// to download and the avatar picture the user information points at.
//   GET /clouddisk/embeddedLogin?v=...   login form: unionid, token, "Log in"
//   GET /clouddisk/disk                  log out, open an address, full screen / normal, download
//   GET /clouddisk/cloud-disk?t=TOKEN    the disk in a browser (echoes the token it got)
//   GET /clouddisk/framed?frame=URL      a page holding a frame of URL (reports in frameReports)
//   GET /clouddisk/frameCaller?method=N  a frame that calls the bridge by itself and reports
//   GET /clouddisk/away?to=URL[&method=N] a page whose link and button lead to URL (with N the
//                                         button keeps calling the bridge while the page goes)
//   GET /clouddisk/qwebchannel.js        Qt's own client script
//   GET /clouddisk/files/lesson-notes.txt  an attachment of kDownloadSize bytes
//   GET /clouddisk/avatar.png            a 132 x 132 PNG
class CloudDiskPages
{
public:
    static constexpr int kDownloadSize = 300 * 1024;

    explicit CloudDiskPages(LocalServer &server);

    // The attachment's bytes: a repeating, position-dependent pattern tests can compare.
    static std::string downloadBody();

private:
    void route(const std::string &path, LocalServer::Handler h);

    LocalServer &m_server;
    std::string m_qwebchannelJs;
    std::string m_avatarPng;
};
