#pragma once

#include "ClientDownloadJob.h"
#include "HqHttpDownloadManager.h"
#include "IRunEventCallback.h"
#include "QuenvaroSettings.h"
#include "ThreadMessageLoop.h"
#include "WinInet.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The run window: finds the meeting client through the current user's registry and starts it or
// brings it forward; otherwise downloads its installer into a private folder, checks the installer's
// signature, runs it silently, polls each second until the client is registered, and starts it. Every
// step is reported to the control as a (state, progress) pair. The window itself is a status text and
// a progress position (this platform has no dialog), shown and hidden as the dialog would be.
class CHzRunWndEx : public HqHttpDownloadManager
{
public:
    static constexpr size_t kMaxText = 259;
    static constexpr int kInstallTimer = 1000;

    CHzRunWndEx();
    ~CHzRunWndEx() override;

    void SetCallback(IRunEventCallback *callback) { m_callback = callback; }
    void Create();
    void DestroyWindow();
    bool IsWindow() const { return m_created; }
    void ShowWindow(bool show) { m_visible = show; }
    bool IsVisible() const { return m_visible; }
    const std::u16string &StatusText() const { return m_status; }
    int Progress() const { return m_progress; }

    int Start(LPCWSTR url, LPCWSTR group, LPCWSTR product, LPCWSTR cmdLine);
    int Run();
    int IsRunning() const { return m_running; }
    bool CheckRun();
    bool LaunchClient();
    static DWORD FindProcessByName(const std::string &exeName);
    int DownLoadFile(ClientDownloadJob *job, int resumeOffset);
    void InstallFile();
    void ShowMessage(const std::u16string &text);
    void SetProgress(int position);
    void StopAllDownloads();
    void OnTimer(int id);

    void OnConnected(HqHttpDownload *download) override { OnAfterDownloadConnected(download); }
    void OnData(HqHttpDownload *download) override;
    void OnFinished(HqHttpDownload *download) override { FinishUpdateStatus(download); }

private:
    void OnAfterDownloadConnected(HqHttpDownload *download);
    void FinishUpdateStatus(HqHttpDownload *download);
    void AcceptReceivedData(HqHttpDownload *download);
    void Raise(int state, int progress);
    ClientDownloadJob *FindJob(int id) const;
    void RemoveJob(int id);
    std::string PrivateFolder();
    void DeleteInstaller();
    void InstallWorker(std::u16string installer, std::u16string url, QuenvaroSettings settings,
                       std::weak_ptr<bool> alive);
    void OnInstallOutcome(bool started);
    void KillInstallTimer();

    std::u16string m_url, m_group, m_product, m_clientPath, m_cmdLine, m_installerPath;
    int m_running = 0;
    IRunEventCallback *m_callback = nullptr;
    std::vector<std::pair<int, ClientDownloadJob *>> m_jobs;
    QuenvaroSettings m_settings;
    std::string m_privateFolder;

    bool m_created = false;
    bool m_visible = false;
    std::u16string m_status;
    int m_progress = 0;

    std::shared_ptr<ThreadMessageLoop> m_loop;
    ThreadMessageLoop::TimerId m_timer = 0;
    std::shared_ptr<bool> m_alive;
    std::thread m_worker;
    std::atomic<HINTERNET> m_workerSession{nullptr};
};
