// The update window: downloads the offered client installer on a worker of
// its own with a progress bar, checks its digest, starts it and closes with 2.
//
// The worker belongs to the window: whatever ends the window (its own timer,
// WM_CLOSE, a WM_QUIT, the window's destruction) first sets cancel and joins
// the worker, so the worker never outlives what it writes to. Everything the
// user sees, the failure box included, is done on the window's own thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "CPluginItemData.h"
#include "SHostDialog.h"
#include "VersionCheckInfo.h"

namespace SOUI {
class SProgress;
}

class UpdateWndEx : public SOUI::SHostDialog, public KESTRIN::CPluginItemData {
public:
    static const UINT_PTR kRefreshTimer = 1001;
    static const UINT kRefreshPeriodMs = 200;

    UpdateWndEx();
    ~UpdateWndEx() override;

    int GetPluginCode() override { return 0; }

    // The installer's path: the download folder + "kestrin_client_mainupdate.exe";
    // "" when the client has no download folder of its own. The folder is this
    // user's alone (CAppPaths), so the file whose digest is checked is the one
    // that is started: nobody else can swap it in between.
    static std::wstring GetInstallerPath();

    BOOL OnInitDialog(HWND hFocus, LPARAM lParam);
    void OnTimer(UINT_PTR timerId);
    void OnCancel();
    void OnClose();
    void OnDestroy();

    // The worker's steps.
    void UpdateThread();
    bool DownLoadFile(const std::wstring& path);
    bool InstallFile(const std::wstring& path);
    static int OnDownloadProgress(int64_t total, int64_t done, const char* speed, void* dialog);
    bool IsCancelled() const { return m_bCancel.load(); }
    bool IsRunning() const { return m_nRunning.load() != 0; }

    void RefreshProgress();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_cancel_up", OnCancel)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(UpdateWndEx)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    MSG_WM_CLOSE(OnClose)
    MSG_WM_DESTROY(OnDestroy)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    // Sets cancel and waits for the worker, from the window's thread.
    void _StopWorker();
    // Deletes the installer that the last update started, when it is a
    // regular file directly in the download folder.
    void _DeleteLastInstaller();
    // Whether an offer without digest may run: the installer came over https,
    // verified, from the host of the configured API base.
    bool _CameFromApiHostOverTls() const;

    std::atomic<int> m_nRunning{0};
    std::atomic<bool> m_bCancel{false};
    // Set by the worker when the installer was refused or could not start;
    // the timer shows the failure box.
    std::atomic<bool> m_bFailed{false};
    SOUI::SProgress* m_pProgress = nullptr;
    SOUI::SWindow* m_pRecvPercent = nullptr;
    SOUI::SWindow* m_pDesInfo = nullptr;
    // Taken when the window opens; the worker reads only these copies.
    VersionCheckInfo m_offer;
    int m_nRole = 0;
    std::string m_strApiBaseUrl;
    // What the download learnt of where the installer came from.
    std::string m_strEffectiveUrl;
    bool m_bVerifiedTls = false;
    std::thread m_worker;
};
