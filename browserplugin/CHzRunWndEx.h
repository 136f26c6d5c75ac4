#pragma once

#include "ClientDownloadJob.h"
#include "HqHttpDownloadManager.h"
#include "IRunEventCallback.h"
#include "InstallerWorker.h"
#include "QuenvaroSettings.h"
#include "RunDialog.h"

#include <string>
#include <utility>
#include <vector>

// The run window: finds the meeting client through the current user's registry and starts it or
// brings it forward; otherwise downloads its installer into a private folder, fetches the installer's
// detached signature, has the installer checked and run silently, polls each second until the client
// is registered, and starts it. Every step is reported to the control as a (state, progress) pair.
// Its window is the dialog with the status text and the progress bar.
class CHzRunWndEx : public HqHttpDownloadManager
{
public:
    static constexpr size_t kMaxText = 259;
    static constexpr int kInstallTimer = 1000;
    static constexpr long long kMaxSignatureBytes = 64 * 1024;

    CHzRunWndEx();
    ~CHzRunWndEx() override;

    void SetCallback(IRunEventCallback *callback) { m_callback = callback; }
    // Makes the dialog, hidden; without an X display it lives as state only (one log line).
    void Create();
    void DestroyWindow();
    bool IsWindow() const { return m_dialog.IsWindow(); }
    void ShowWindow(bool show) { m_dialog.Show(show); }
    bool IsVisible() const { return m_dialog.IsVisible(); }
    const std::u16string &StatusText() const { return m_dialog.StatusText(); }
    int Progress() const { return m_dialog.Progress(); }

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

    void OnConnected(HqHttpDownload *download) override;
    void OnData(HqHttpDownload *download) override;
    void OnFinished(HqHttpDownload *download) override;

private:
    void OnAfterDownloadConnected(HqHttpDownload *download);
    void FinishUpdateStatus(HqHttpDownload *download);
    void AcceptReceivedData(HqHttpDownload *download);
    void SignatureData(HqHttpDownload *download);
    void SignatureFinished(HqHttpDownload *download);
    void DownloadFailed(int progress);
    DownloadRequestInfo Request(const std::u16string &url, int resumeOffset, int proxyPort) const;
    void Raise(int state, int progress);
    ClientDownloadJob *FindJob(int id) const;
    void RemoveJob(int id);
    std::string PrivateFolder();
    void DeleteInstaller();
    void OnInstallOutcome(bool started);
    void KillInstallTimer();

    std::u16string m_url, m_group, m_product, m_clientPath, m_cmdLine, m_installerPath;
    int m_running = 0;
    IRunEventCallback *m_callback = nullptr;
    std::vector<std::pair<int, ClientDownloadJob *>> m_jobs;
    QuenvaroSettings m_settings;
    std::string m_privateFolder;
    int m_signatureId = 0;
    std::vector<char> m_signature;

    RunDialog m_dialog;
    std::shared_ptr<ThreadMessageLoop> m_loop;
    ThreadMessageLoop::TimerId m_timer = 0;
    InstallerWorker m_installer;
};
