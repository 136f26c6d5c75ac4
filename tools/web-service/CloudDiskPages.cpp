#include "CloudDiskPages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWebChannel>

namespace {
const char *const kStyle = R"(<style>
body{font-family:"Microsoft YaHei",sans-serif;margin:0;background:#f5f8fc;color:#434343}
.card{background:#fff;border-radius:8px;box-shadow:0 2px 14px rgba(0,0,0,.08);padding:28px 36px;margin:40px auto;width:340px}
h1{font-size:22px;margin:0 0 18px;color:#333}
label{display:block;color:#666;font-size:14px;margin:12px 0 4px}
input{width:100%;box-sizing:border-box;padding:8px;border:1px solid #dfdfdf;border-radius:4px;font-size:14px}
button,a.button{display:block;box-sizing:border-box;margin-top:14px;width:100%;padding:9px;background:#56aeff;color:#fff;
border:0;border-radius:4px;font-size:15px;text-align:center;text-decoration:none}
#status{margin-top:12px;color:#999;font-size:12px}
</style>)";

// Connects to the program's "Dialog" object; every button calls it and then runs its next step.
const char *const kBridge = R"(<script>
var Dialog = null;
window.bridgeCalls = 0;
function call(name, arg, then) {
  if (!Dialog) { document.getElementById('status').textContent = 'no bridge'; return; }
  Dialog[name](arg, function() { window.bridgeCalls++; if (then) then(); });
}
if (typeof qt !== 'undefined' && qt.webChannelTransport) {
  new QWebChannel(qt.webChannelTransport, function(channel) {
    Dialog = channel.objects.Dialog;
    window.bridgeReady = true;
    document.getElementById('status').textContent = 'connected';
  });
}
</script>)";

const char *const kLoginPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Cloud disk - log in</title>%STYLE%
<script src="qwebchannel.js"></script></head>
<body><div class="card"><h1>Cloud disk</h1>
<label for="unionid">Account</label><input id="unionid" value="u-1001">
<label for="token">Token</label><input id="token" value="t0k&amp;n=1#a b">
<button id="login">Log in</button>
<div id="status">connecting...</div></div>
%BRIDGE%
<script>
document.getElementById('login').onclick = function() {
  var login = JSON.stringify({unionid: document.getElementById('unionid').value,
                              token: document.getElementById('token').value});
  call('getJsRetWxID', login, function() { location.href = 'disk'; });
};
</script></body></html>)";

const char *const kDiskPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Cloud disk</title>%STYLE%
<script src="qwebchannel.js"></script></head>
<body><div class="card"><h1>My cloud disk</h1>
<a class="button" id="download" href="files/lesson-notes.txt">lesson-notes.txt</a>
<label for="address">Address</label><input id="address" value="%HOST%/clouddisk/cloud-disk">
<button id="open">Open in the browser</button>
<button id="fullScreen">Full screen</button>
<button id="normal">Normal</button>
<button id="logout">Log out</button>
<div id="status">connecting...</div></div>
%BRIDGE%
<script>
window.pageId = Math.random().toString(36).slice(2);
document.getElementById('open').onclick = function() {
  call('recieveJsMessage', document.getElementById('address').value);
};
document.getElementById('fullScreen').onclick = function() { call('getShowNomalCommond', 'fullScreen'); };
document.getElementById('normal').onclick = function() { call('getShowNomalCommond', 'normal'); };
document.getElementById('logout').onclick = function() {
  call('recieveJsMessage', 'logout', function() { location.href = 'embeddedLogin'; });
};
</script></body></html>)";

// A cloud-disk page with a frame of whatever address "frame" names; what the frame reports
// (see kFrameCaller) lands in window.frameReports.
const char *const kFramedPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Cloud disk - shared</title>%STYLE%
<script src="qwebchannel.js"></script></head>
<body><div class="card"><h1>Shared with me</h1>
<iframe id="frame" src="%FRAME%" style="width:100%;height:90px;border:1px solid #dfdfdf"></iframe>
<div id="status">connecting...</div></div>
%BRIDGE%
<script>
window.frameReports = [];
window.addEventListener('message', function(e) {
  if (e.data && e.data.frameReport)
    window.frameReports.push(e.data.frameReport);
});
</script></body></html>)";

// A page of another site inside a cloud-disk page: it tries to log someone in through the
// program's bridge, straight through the transport (with the method's number, "method") and
// by posting to the page around it, then reports to that page what it found.
const char *const kFrameCaller = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script src="qwebchannel.js"></script></head>
<body>advertisement
<script>
var method = Number(new URLSearchParams(location.search).get('method'));
var login = JSON.stringify({unionid: 'u-frame', token: 'frame-token'});
var invoke = JSON.stringify({type: 6, object: 'Dialog', method: method, args: [login], id: 1});
var report = {transport: false};
function attempt() {
  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    report.transport = true;
    qt.webChannelTransport.send(invoke);
    new QWebChannel(qt.webChannelTransport, function(channel) { channel.objects.Dialog.getJsRetWxID(login); });
  }
  parent.postMessage({braskoBridge: 'call', data: invoke}, '*');
}
attempt();
// Once more when the page has loaded, should the transport come late.
window.addEventListener('load', function() {
  setTimeout(function() {
    attempt();
    parent.postMessage({frameReport: report}, '*');
  }, 300);
});
</script></body></html>)";

// A page whose link and button lead the page itself to "to". With "method" (a method number of
// the bridge) the button also keeps calling the bridge by itself while the page is left: as a
// page of another site would, when the address changes before the page is gone.
const char *const kAwayPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Cloud disk - links</title>%STYLE%
<script src="qwebchannel.js"></script></head>
<body><div class="card"><h1>Links</h1>
<a class="button" id="link" href="%TO%">Elsewhere</a>
<button id="go">Go there</button>
<div id="status">connecting...</div></div>
%BRIDGE%
<script>
window.pageId = Math.random().toString(36).slice(2);
var method = new URLSearchParams(location.search).get('method');
document.getElementById('go').onclick = function() {
  if (method !== null) {
    var login = JSON.stringify({unionid: 'u-leaving', token: 'leaving-token'});
    var invoke = JSON.stringify({type: 6, object: 'Dialog', method: Number(method), args: [login], id: 1});
    setInterval(function() {
      if (typeof qt !== 'undefined' && qt.webChannelTransport)
        qt.webChannelTransport.send(invoke);
    }, 10);
  }
  location.href = document.getElementById('link').href;
};
</script></body></html>)";

const char *const kBrowserPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Cloud disk</title>%STYLE%</head>
<body><div class="card"><h1>Cloud disk</h1><div id="token">%TOKEN%</div></div></body></html>)";

std::string replaced(std::string text, const std::string &what, const std::string &with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string page(const char *templ)
{
    return replaced(replaced(templ, "%STYLE%", kStyle), "%BRIDGE%", kBridge);
}

std::string qtResource(const QString &path)
{
    // Qt's client script lives in the WebChannel library's resources.
    Q_UNUSED(QWebChannel::staticMetaObject.className());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    return f.readAll().toStdString();
}

std::string avatarPng()
{
    QImage image(132, 132, QImage::Format_ARGB32);
    image.fill(QColor(86, 174, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(66, 52), 24, 24);
    p.drawEllipse(QPointF(66, 132), 46, 40);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}
} // namespace

CloudDiskPages::CloudDiskPages(LocalServer &server)
    : m_server(server)
    , m_qwebchannelJs(qtResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")))
    , m_avatarPng(avatarPng())
{
    route("/embeddedLogin", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(page(kLoginPage), "text/html; charset=utf-8");
    });
    route("/disk", [](const httplib::Request &req, httplib::Response &res) {
        const std::string host = LocalServer::escapeMarkup(req.get_header_value("Host"));
        res.set_content(replaced(page(kDiskPage), "%HOST%", host), "text/html; charset=utf-8");
    });
    route("/cloud-disk", [](const httplib::Request &req, httplib::Response &res) {
        const std::string token = LocalServer::escapeMarkup(req.get_param_value("t"));
        res.set_content(replaced(page(kBrowserPage), "%TOKEN%", token), "text/html; charset=utf-8");
    });
    route("/framed", [](const httplib::Request &req, httplib::Response &res) {
        const std::string frame = LocalServer::escapeMarkup(req.get_param_value("frame"));
        res.set_content(replaced(page(kFramedPage), "%FRAME%", frame), "text/html; charset=utf-8");
    });
    route("/frameCaller", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(kFrameCaller, "text/html; charset=utf-8");
    });
    route("/away", [](const httplib::Request &req, httplib::Response &res) {
        const std::string to = LocalServer::escapeMarkup(req.get_param_value("to"));
        res.set_content(replaced(page(kAwayPage), "%TO%", to), "text/html; charset=utf-8");
    });
    route("/qwebchannel.js", [this](const httplib::Request &, httplib::Response &res) {
        if (m_qwebchannelJs.empty()) {
            res.status = 404;
            return;
        }
        res.set_content(m_qwebchannelJs, "application/javascript");
    });
    route("/files/lesson-notes.txt", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Disposition", "attachment; filename=\"lesson-notes.txt\"");
        res.set_content(downloadBody(), "application/octet-stream");
    });
    route("/avatar.png",
          [this](const httplib::Request &, httplib::Response &res) { res.set_content(m_avatarPng, "image/png"); });
}

void CloudDiskPages::route(const std::string &path, LocalServer::Handler h)
{
    // The default cloud-disk base URL has the path "/disk".
    m_server.get("(?:/disk)?/clouddisk" + path, std::move(h));
}

std::string CloudDiskPages::downloadBody()
{
    std::string body(kDownloadSize, '\0');
    for (int i = 0; i < kDownloadSize; ++i)
        body[i] = char('a' + (i * 7 + i / 1024) % 26);
    return body;
}
