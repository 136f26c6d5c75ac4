#include "CHzRunWndEx.h"

#include "DebugLog.h"
#include "ProcessSnapshot.h"
#include "Registry.h"
#include "RegularFile.h"
#include "ShellExecute.h"
#include "WideString.h"
#include "WindowSystem.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

void log(const std::u16string &text)
{
    DebugLog::WriteLog(text.c_str());
}

void logf(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugLog::WriteLog(utf8ToWide(text).c_str());
}

DWORD GetTickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return DWORD(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

// The temporary folder, as GetTempPathW gives it (with its trailing separator).
std::string tempPath()
{
    const char *dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

bool regularFile(const std::u16string &path)
{
    struct stat info;
    return !path.empty() && path[0] == u'/' && stat(wideToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The signature's address: ".sig" after the path, ahead of a query or fragment.
std::u16string signatureUrl(const std::u16string &url)
{
    const size_t cut = url.find_first_of(u"?#");
    if (cut == std::u16string::npos)
        return url + u".sig";
    return url.substr(0, cut) + u".sig" + url.substr(cut);
}

} // namespace

CHzRunWndEx::CHzRunWndEx()
    : m_loop(ThreadMessageLoop::current())
    , m_installer([this](bool started) { OnInstallOutcome(started); })
{
    // The dialog's WM_DESTROY.
    m_dialog.SetDestroyHandler([this] { m_running = 0; });
}

CHzRunWndEx::~CHzRunWndEx()
{
    KillInstallTimer();
    for (const auto &entry : m_jobs) {
        RemoveAt(FindIndexById(entry.first));
        delete entry.second;
    }
    m_jobs.clear();
    while (GetCount() > 0)
        RemoveAt(0);
    m_installer.Join();
    DeleteInstaller();
    if (!m_privateFolder.empty())
        rmdir(m_privateFolder.c_str());
}

void CHzRunWndEx::Create()
{
    if (!m_dialog.Create())
        log(u"CHzRunWndEx::Create: no X display, the run window is not shown.");
}

void CHzRunWndEx::DestroyWindow()
{
    m_dialog.Destroy();
    m_running = 0;
}

void CHzRunWndEx::Raise(int state, int progress)
{
    if (m_callback)
        m_callback->OnRunState(state, progress);
}

int CHzRunWndEx::Start(LPCWSTR url, LPCWSTR group, LPCWSTR product, LPCWSTR cmdLine)
{
    if (!product)
        return 0;
    const std::u16string texts[] = {url ? url : u"", group ? group : u"", product, cmdLine ? cmdLine : u""};
    for (const std::u16string &text : texts) {
        if (text.size() > kMaxText) {
            log(u"argument too long, refused.");
            return 0;
        }
    }
    m_settings = QuenvaroSettings::load();
    if (!m_settings.allowsProduct(texts[1], texts[2])) {
        log(u"product not allowed, refused.");
        return 0;
    }
    m_url = texts[0];
    m_group = texts[1];
    m_product = texts[2];
    m_cmdLine = texts[3];
    const int result = Run();
    if (result != 0)
        return result;
    Raise(4, 0);
    return 0;
}

int CHzRunWndEx::Run()
{
    StopAllDownloads();
    m_running = 1;
    log(u"Run:CheckRun.");
    if (CheckRun()) {
        LaunchClient();
        m_running = 0;
        return 1;
    }
    log(u"local has not app.");
    if (m_url.empty() || !m_settings.allowsDownload(m_url)) {
        if (!m_url.empty())
            log(u"download url refused.");
        Raise(1, -1);
        m_running = 0;
        return 0;
    }
    const std::string folder = PrivateFolder();
    if (folder.empty()) {
        Raise(1, -1);
        m_running = 0;
        return 0;
    }
    char name[64];
    std::snprintf(name, sizeof name, "MevolanDownload%d.exe", int32_t(GetTickCount()));
    DeleteInstaller();
    m_installerPath = utf8ToWide(folder + name);
    auto *job = new ClientDownloadJob(m_url.c_str(), m_installerPath.c_str(), 80);
    if (DownLoadFile(job, 0) < 0) {
        // Nothing started: the page hears so, as when nothing can be downloaded.
        delete job;
        DownloadFailed(-1);
        return 0;
    }
    ShowMessage(u"Download App...");
    Raise(1, 0);
    ShowWindow(true);
    return 1;
}

bool CHzRunWndEx::CheckRun()
{
    const std::u16string path =
        m_group.empty() ? u"SOFTWARE\\" + m_product : u"SOFTWARE\\" + m_group + u"\\" + m_product;
    HKEY key = nullptr;
    if (path.size() > kMaxText ||
        RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        log(u"not have app");
        Raise(3, 0);
        return false;
    }
    log(u"Open成功");
    m_clientPath.clear();
    char16_t value[260] = {};
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, u"FilePath", nullptr, &type, reinterpret_cast<BYTE *>(value), &size) == ERROR_SUCCESS &&
        size >= 2 && size % 2 == 0) {
        const size_t count = size / 2;
        const bool single = (type == REG_SZ || type == REG_EXPAND_SZ) && value[count - 1] == 0;
        const bool multi = type == REG_MULTI_SZ && count >= 2 && value[count - 1] == 0 && value[count - 2] == 0;
        if (single || multi)
            m_clientPath = value;
    }
    RegCloseKey(key);
    // Only an absolute path to an existing regular file counts (a document would open its handler).
    if (regularFile(m_clientPath)) {
        Raise(3, 1);
        return true;
    }
    Raise(3, 0);
    return false;
}

DWORD CHzRunWndEx::FindProcessByName(const std::string &exeName)
{
    for (const ProcessEntry &entry : processSnapshot()) {
        if (entry.exeName == exeName)
            return entry.pid;
    }
    return 0;
}

bool CHzRunWndEx::LaunchClient()
{
    Raise(5, 0);
    if (m_clientPath.empty())
        return false;
    if (FindProcessByName("Mevolan.exe")) {
        WindowSystem *windows = WindowSystem::current();
        HWND window = windows->FindWindowW(nullptr, u"Mevolan");
        if (!window) {
            log(u"LaunchClient: Mevolan.exe runs, but no window titled Mevolan was found.");
            return true;
        }
        if (windows->IsIconic(window))
            windows->ShowWindow(window, SW_RESTORE);
        else if (!windows->IsWindowVisible(window))
            windows->ShowWindow(window, SW_SHOWNORMAL);
        windows->FlashWindow(window, FALSE);
        bool forward = windows->SetForegroundWindow(window);
        forward = windows->SetForegroundWindow(windows->GetLastActivePopup(window)) && forward;
        forward = windows->BringWindowToTop(window) && forward;
        if (!forward)
            log(u"LaunchClient: the Mevolan window could not be brought forward.");
        return true;
    }
    const intptr_t result =
        ShellExecuteW(nullptr, u"open", m_clientPath.c_str(), m_cmdLine.c_str(), nullptr, SW_SHOWNORMAL);
    if (result > 32) {
        SetProgress(100);
        Raise(0, 100);
        return true;
    }
    ShowMessage(u"Install App Fail.");
    StopAllDownloads();
    Raise(0, 100);
    Raise(5, -100);
    return false;
}

std::string CHzRunWndEx::PrivateFolder()
{
    if (m_privateFolder.empty()) {
        std::string pattern = tempPath() + "quenvaro-XXXXXX";
        if (mkdtemp(&pattern[0]))
            m_privateFolder = pattern + "/";
    }
    return m_privateFolder;
}

void CHzRunWndEx::DeleteInstaller()
{
    if (!m_installerPath.empty())
        unlink(wideToUtf8(m_installerPath).c_str());
}

int CHzRunWndEx::DownLoadFile(ClientDownloadJob *job, int resumeOffset)
{
    log(u"CHzRunWndEx::DownLoadFile");
    if (!job) {
        m_running = 0;
        return -1;
    }
    // The target is made here, exclusively: a file or link that is already there is never used.
    const int fd = open(wideToUtf8(job->m_target).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_running = 0;
        return -1;
    }
    close(fd);
    const int id = AddTask(Request(job->m_url, resumeOffset, job->m_proxyPort));
    log(u"add download task to list.");
    if (id >= 0)
        m_jobs.emplace_back(id, job);
    return id;
}

// Over https only, every hop on the host list, no larger than the cap.
DownloadRequestInfo CHzRunWndEx::Request(const std::u16string &url, int resumeOffset, int proxyPort) const
{
    DownloadRequestInfo request;
    request.url = url;
    request.resumeOffset = resumeOffset;
    request.extraHeaders = u"Accept: */*\r\n\r\n";
    request.proxyPort = proxyPort;
    request.trustAnchorFile = m_settings.trustAnchorFile;
    request.httpsOnly = true;
    const QuenvaroSettings settings = m_settings;
    request.allowUrl = [settings](const std::u16string &target) { return settings.allowsDownload(target); };
    request.maxBytes = m_settings.maxInstallerBytes;
    return request;
}

void CHzRunWndEx::OnConnected(HqHttpDownload *download)
{
    if (download->GetId() != m_signatureId)
        OnAfterDownloadConnected(download);
}

void CHzRunWndEx::OnFinished(HqHttpDownload *download)
{
    if (download->GetId() == m_signatureId)
        SignatureFinished(download);
    else
        FinishUpdateStatus(download);
}

void CHzRunWndEx::OnData(HqHttpDownload *download)
{
    if (download->GetId() == m_signatureId) {
        SignatureData(download);
        return;
    }
    log(u"CHzRunWndEx::OnAfterDownloadFinish");
    log(u"CHzRunWndEx::UpdateDownLoadStatus");
    if (FindIndexById(download->GetId()) >= 0)
        AcceptReceivedData(download);
}

void CHzRunWndEx::AcceptReceivedData(HqHttpDownload *download)
{
    log(u"CHzRunWndEx::AcceptReceivedData");
    const std::vector<char> bytes = download->TakeReceivedData();
    if (bytes.empty())
        return;
    ClientDownloadJob *job = FindJob(download->GetId());
    if (!job || !job->m_target)
        return;
    const int fd = open(wideToUtf8(job->m_target).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
        if (put <= 0)
            break;
        written += size_t(put);
    }
    struct stat info;
    if (fstat(fd, &info) == 0) {
        const int length = download->GetResponse().contentLength;
        SetProgress(length == 0 ? 0 : int(double(info.st_size) * 100.0 / length));
    }
    close(fd);
}

void CHzRunWndEx::OnAfterDownloadConnected(HqHttpDownload *download)
{
    log(u"CHzRunWndEx::OnAfterDownloadConnected");
    if (download->GetResponse().statusCode != 0)
        return;
    // No response at all: after "download started" the page hears of the failure.
    log(u"Download Error, no response.");
    RemoveJob(download->GetId());
    DownloadFailed(-1);
}

void CHzRunWndEx::DownloadFailed(int progress)
{
    DeleteInstaller();
    ShowMessage(u"Download App Fail.");
    Raise(1, progress);
    m_running = 0;
}

void CHzRunWndEx::FinishUpdateStatus(HqHttpDownload *download)
{
    log(u"CHzRunWndEx::FinishUpdateStatus");
    const int id = download->GetId();
    ClientDownloadJob *job = FindJob(id);
    if (!job || !job->m_target) {
        m_running = 0;
        return;
    }
    struct stat info;
    const int fd = RegularFile::open(wideToUtf8(job->m_target).c_str(), RegularFile::RefuseLinks);
    const bool sized = fd >= 0 && fstat(fd, &info) == 0;
    if (fd >= 0)
        close(fd);
    if (!sized) {
        DeleteInstaller();
        m_running = 0;
        return;
    }
    const DownloadResponseInfo response = download->GetResponse();
    const int status = response.statusCode;
    const long long size = info.st_size;
    bool success = false;
    char text[128];
    if (status == 200 || status == 206) {
        if (response.contentLength != 0) {
            success = response.contentLength == size;
            std::snprintf(text, sizeof text, success ? "Success 1" : "Read Error 1");
        } else {
            success = download->GetReadResult() == 1;
            std::snprintf(text, sizeof text, success ? "Success 2" : "Read Error 2");
        }
    } else if (status == 403) {
        std::snprintf(text, sizeof text, "403 error : Forbidden");
    } else if (status == 404) {
        std::snprintf(text, sizeof text, "404 error : Not Found");
    } else if (status == 407) {
        std::snprintf(text, sizeof text, "407 error : Proxy Authentication Required");
    } else {
        std::snprintf(text, sizeof text, "Download Error, status code : %d", status);
    }
    std::string result = text;
    if (download->GetRequest().resumeOffset != 0 && status == 200)
        result += " ( not support range )";
    logf("Download length : %d,nDownload : %d", response.contentLength, int(size));
    logf("%s", result.c_str());
    if (!success && response.contentLength > m_settings.maxInstallerBytes - download->GetRequest().resumeOffset)
        logf("Installer larger than %lld bytes, refused.", m_settings.maxInstallerBytes);
    if (success) {
        log(u"http down sucess.");
        RemoveJob(id);
        ShowWindow(false);
        Raise(1, 1);
        InstallFile();
        return;
    }
    RemoveJob(id);
    DownloadFailed(-status);
}

void CHzRunWndEx::InstallFile()
{
    log(u"CHzRunWndEx::InstallFile");
    Raise(2, 0);
    // The detached signature comes through the download engine like the installer (and ends with
    // the page like it); the worker then checks the installer against it.
    DownloadRequestInfo request = Request(signatureUrl(m_url), 0, 80);
    request.maxBytes = kMaxSignatureBytes;
    m_signature.clear();
    m_signatureId = AddTask(request);
    if (m_signatureId < 0) {
        m_signatureId = 0;
        m_installer.Start(m_installerPath, {}, m_settings.installerPublicKey);
    }
}

void CHzRunWndEx::SignatureData(HqHttpDownload *download)
{
    const std::vector<char> bytes = download->TakeReceivedData();
    m_signature.insert(m_signature.end(), bytes.begin(), bytes.end());
}

void CHzRunWndEx::SignatureFinished(HqHttpDownload *download)
{
    SignatureData(download);
    m_signatureId = 0;
    if (download->GetResponse().statusCode != 200 || download->GetReadResult() != 1)
        m_signature.clear();
    m_installer.Start(m_installerPath, std::move(m_signature), m_settings.installerPublicKey);
    m_signature.clear();
}

void CHzRunWndEx::OnInstallOutcome(bool started)
{
    if (started) {
        ShowMessage(u"Install App...");
        Raise(2, 3);
        KillInstallTimer();
        m_timer = m_loop->setTimer(1000, [this](ThreadMessageLoop::TimerId) { OnTimer(kInstallTimer); });
        return;
    }
    ShowMessage(u"Install App Fail.");
    Raise(2, -100);
    m_running = 0;
}

void CHzRunWndEx::KillInstallTimer()
{
    if (m_timer)
        m_loop->killTimer(m_timer);
    m_timer = 0;
}

void CHzRunWndEx::OnTimer(int id)
{
    if (id != kInstallTimer)
        return;
    log(u"OnTimer:CheckRun .");
    if (!CheckRun())
        return;
    log(u"OnTimer:CheckRun success.");
    KillInstallTimer();
    if (!LaunchClient()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (!LaunchClient())
            LaunchClient();
    }
    m_running = 0;
    DeleteInstaller();
}

void CHzRunWndEx::StopAllDownloads()
{
    ShowWindow(false);
    while (GetCount() > 0)
        RemoveAt(0);
    SetProgress(0);
}

void CHzRunWndEx::ShowMessage(const std::u16string &text)
{
    log(u"CHzRunWndEx::ShowMessage");
    log(text);
    m_dialog.SetStatusText(text);
}

void CHzRunWndEx::SetProgress(int position)
{
    logf("CHzRunWndEx::SetProgress:%d", position);
    m_dialog.SetProgress(position);
}

ClientDownloadJob *CHzRunWndEx::FindJob(int id) const
{
    for (const auto &entry : m_jobs) {
        if (entry.first == id)
            return entry.second;
    }
    return nullptr;
}

void CHzRunWndEx::RemoveJob(int id)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->first == id) {
            RemoveAt(FindIndexById(id));
            delete it->second;
            m_jobs.erase(it);
            return;
        }
    }
}
