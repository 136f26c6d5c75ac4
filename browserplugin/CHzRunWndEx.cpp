#include "CHzRunWndEx.h"

#include "ComModule.h"
#include "DebugLog.h"
#include "InstallerSignature.h"
#include "ProcessSnapshot.h"
#include "Registry.h"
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

const size_t kMaxSignature = 64 * 1024;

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

bool readWhole(int fd, std::vector<char> *bytes)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
}

} // namespace

CHzRunWndEx::CHzRunWndEx()
    : m_loop(ThreadMessageLoop::current())
    , m_alive(std::make_shared<bool>(true))
{}

CHzRunWndEx::~CHzRunWndEx()
{
    m_alive.reset();
    KillInstallTimer();
    for (const auto &entry : m_jobs) {
        RemoveAt(FindIndexById(entry.first));
        delete entry.second;
    }
    m_jobs.clear();
    if (m_worker.joinable()) {
        if (HINTERNET session = m_workerSession.exchange(nullptr))
            InternetCloseHandle(session);
        m_worker.join();
    }
    while (GetCount() > 0)
        RemoveAt(0);
    DeleteInstaller();
    if (!m_privateFolder.empty())
        rmdir(m_privateFolder.c_str());
}

void CHzRunWndEx::Create()
{
    m_created = true;
    m_visible = false;
    m_status = u"静态";
    m_progress = 0;
}

void CHzRunWndEx::DestroyWindow()
{
    m_created = false;
    m_visible = false;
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
    if (DownLoadFile(job, 0) < 0)
        delete job;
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
        if (!window)
            return true;
        if (windows->IsIconic(window))
            windows->ShowWindow(window, SW_RESTORE);
        else if (!windows->IsWindowVisible(window))
            windows->ShowWindow(window, SW_SHOWNORMAL);
        windows->FlashWindow(window, FALSE);
        windows->SetForegroundWindow(window);
        windows->SetForegroundWindow(windows->GetLastActivePopup(window));
        windows->BringWindowToTop(window);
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
    DownloadRequestInfo request;
    request.url = job->m_url;
    request.resumeOffset = resumeOffset;
    request.extraHeaders = u"Accept: */*\r\n\r\n";
    request.proxyPort = job->m_proxyPort;
    request.trustAnchorFile = m_settings.trustAnchorFile;
    request.httpsOnly = true;
    const int id = AddTask(request);
    log(u"add download task to list.");
    if (id >= 0)
        m_jobs.emplace_back(id, job);
    return id;
}

void CHzRunWndEx::OnData(HqHttpDownload *download)
{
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
    RemoveAt(FindIndexById(download->GetId()));
    DeleteInstaller();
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
    const int fd = open(wideToUtf8(job->m_target).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
    if (success) {
        log(u"http down sucess.");
        RemoveJob(id);
        ShowWindow(false);
        Raise(1, 1);
        InstallFile();
        return;
    }
    RemoveJob(id);
    DeleteInstaller();
    ShowMessage(u"Download App Fail.");
    Raise(1, -status);
    m_running = 0;
}

void CHzRunWndEx::InstallFile()
{
    log(u"CHzRunWndEx::InstallFile");
    Raise(2, 0);
    if (m_worker.joinable())
        m_worker.join();
    if (ComModule *module = ComModule::current())
        module->Lock();
    m_worker = std::thread(&CHzRunWndEx::InstallWorker, this, m_installerPath, m_url, m_settings,
                           std::weak_ptr<bool>(m_alive));
}

// The installer worker: fetches the detached signature, checks the very bytes of the installer
// against it and the configured key, and only then runs it. Its outcome goes to the window's thread.
void CHzRunWndEx::InstallWorker(std::u16string installer, std::u16string url, QuenvaroSettings settings,
                                std::weak_ptr<bool> alive)
{
    bool started = false;
    std::vector<char> bytes;
    const std::string path = wideToUtf8(installer);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        readWhole(fd, &bytes)) {
        std::vector<char> signature;
        HINTERNET session = InternetOpenW(DownloadRequestInfo::browserUserAgent().c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                                          nullptr, nullptr, 0);
        if (session) {
            m_workerSession = session;
            const DWORD httpsOnly = 1;
            InternetSetOptionW(session, INTERNET_OPTION_HTTPS_ONLY, &httpsOnly, sizeof httpsOnly);
            if (!settings.trustAnchorFile.empty())
                InternetSetOptionW(session, INTERNET_OPTION_CA_FILE, settings.trustAnchorFile.c_str(),
                                   DWORD(settings.trustAnchorFile.size()));
            const std::u16string sigUrl = signatureUrl(url);
            if (settings.allowsDownload(sigUrl)) {
                if (HINTERNET request = InternetOpenUrlW(session, sigUrl.c_str(), nullptr, 0, 0x84000000u, 0)) {
                    char16_t status[16] = {};
                    DWORD length = sizeof status;
                    const bool ok = HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, status, &length, nullptr) &&
                                    std::u16string(status) == u"200";
                    char chunk[8192];
                    DWORD got = 0;
                    while (ok && InternetReadFile(request, chunk, sizeof chunk, &got) && got > 0 &&
                           signature.size() <= kMaxSignature)
                        signature.insert(signature.end(), chunk, chunk + got);
                    if (!ok || signature.size() > kMaxSignature)
                        signature.clear();
                    InternetCloseHandle(request);
                }
            }
            if (HINTERNET own = m_workerSession.exchange(nullptr))
                InternetCloseHandle(own);
        }
        if (verifyInstallerSignature(bytes, signature, settings.installerPublicKey) && fchmod(fd, 0700) == 0) {
            SHELLEXECUTEINFOW execute = {};
            execute.cbSize = sizeof execute;
            execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
            execute.lpFile = installer.c_str();
            execute.lpParameters = u"/silent /verysilent /norestart";
            execute.nShow = SW_HIDE;
            started = ShellExecuteExW(&execute) && execute.hProcess;
            if (execute.hProcess)
                CloseProcessHandle(execute.hProcess);
        }
    }
    if (fd >= 0)
        close(fd);
    if (!started)
        unlink(path.c_str());
    log(started ? u"download success. run install app success." : u"download success. run install app faild.");
    m_loop->post([this, alive, started] {
        if (alive.lock())
            OnInstallOutcome(started);
    });
    if (ComModule *module = ComModule::current())
        module->Unlock();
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
    m_status = text;
}

void CHzRunWndEx::SetProgress(int position)
{
    logf("CHzRunWndEx::SetProgress:%d", position);
    m_progress = position;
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
