// The plug-in install dialog: one row per offered plug-in, and for every
// install the user starts, one run on a thread of its own: download, digest
// check, back-up, installer or unpacking, restore on failure, clean-up and
// the outcome. At most three runs work at once; the install steps of runs
// that reach them before any run has finished wait for one to finish.
//
// It is the concrete install queue of the manager. The dialog ends only
// after the last install thread: the helpers are released once no run can
// touch them.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "IPluginInstaller.h"
#include "SAdapterBase.h"
#include "SHostDialog.h"

class CPluginManagerEx;
class PluginHeader;

namespace KESTRIN {
class CInstallHelper;
}

class CPluginInstallDlg : public SOUI::SHostDialog, public IPluginInstaller {
public:
    // Registers itself as the manager's install queue.
    explicit CPluginInstallDlg(CPluginManagerEx* manager);
    ~CPluginInstallDlg() override;

    // The plug-in codes to show (empty: all the manager lists); null is
    // ignored. Called before the dialog is shown.
    void SetPluginList(const std::set<int>* codes);
    // The plug-in codes of the IDE modes planned for the coming days, listed
    // first (the main window passes CDataCenter::GetIdeModePluginCodes).
    void SetIdeModePluginCodes(const std::set<int>& codes);

    bool StartInstall(IInstallHelper* helper) override;
    bool CreateInstallHelper(PluginHeader* plugin, IInstallHelper** helper) override;
    bool ReleaseInstallHelper(IInstallHelper* helper) override;
    IInstallHelper* FindInstallHelper(PluginHeader* plugin) override;

    // The helpers in display order.
    std::vector<IInstallHelper*> GetHelpers();

    // Message handlers.
    BOOL OnInitDialog(HWND hFocus, LPARAM lParam);
    void OnTimer(UINT_PTR timerId);
    void OnDestroy();
    void OnBtnClose();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CPluginInstallDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_TIMER(OnTimer)
    MSG_WM_DESTROY(OnDestroy)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

    // The helpers of the listed plug-ins, in display order (OnInitDialog's
    // first steps).
    void LoadHelpers();
    // Ends the dialog with `code`, or, with no window, only records it.
    void EndPluginDialog(int code);
    // Waits for every install thread that was started.
    void JoinInstallThreads();
    // Whether the refresh timer runs, and the dialog's result once ended
    // (0 while it has not ended).
    bool IsTimerRunning() const { return m_nTimer.load() != 0; }
    int GetEndCode() const { return m_nEndCode.load(); }

    // Install steps of one run.
    bool DownLoadPlugin(KESTRIN::CInstallHelper* helper, const std::wstring& packagePath);
    bool BackUpPlugin(KESTRIN::CInstallHelper* helper);
    bool InstallPlugin(KESTRIN::CInstallHelper* helper, const std::wstring& packagePath);
    bool RecoverPlugin(KESTRIN::CInstallHelper* helper);
    bool ClearBackUp(KESTRIN::CInstallHelper* helper);
    void BeginInstall(KESTRIN::CInstallHelper* helper);
    void EndInstall(KESTRIN::CInstallHelper* helper, bool ok);

    // Starts a program from its command line (no shell, no inherited
    // handles), shown or hidden. Handles are closed unless the caller takes
    // them (information given and closeHandles false).
    static bool RunProcess(const std::wstring& commandLine, PROCESS_INFORMATION* information, bool showWindow,
                           bool closeHandles, const wchar_t* workingFolder);

private:
    // Feeds "lsviewDownLoad": one row per helper, its "loadingWnd" showing
    // the helper's item data. A reference-counted object of its own, so the
    // list's references never reach the dialog.
    class CRowAdapter : public SOUI::SAdapterBase {
    public:
        explicit CRowAdapter(CPluginInstallDlg* dialog) : m_pDialog(dialog) {}
        int getCount() override;
        void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;

    private:
        CPluginInstallDlg* m_pDialog;
    };

    void _InstallRun(KESTRIN::CInstallHelper* helper);
    void _Close();
    void _StartTimer();
    void _StopTimer();

    CPluginManagerEx* m_pManager;
    std::set<int> m_codes;
    std::set<int> m_ideCodes;
    std::mutex m_helpersLock;
    std::vector<IInstallHelper*> m_helpers;
    std::atomic<bool> m_bClosing{false};
    std::atomic<UINT_PTR> m_nTimer{0};
    std::atomic<int> m_nEndCode{0};

    // The gate of the install steps: made by the first run that reaches
    // its install step, opened by the first run that ends, never closed.
    std::mutex m_gateLock;
    std::condition_variable m_gateOpened;
    bool m_bGateMade = false;
    bool m_bGateOpen = false;

    std::mutex m_threadsLock;
    std::list<std::thread> m_threads;

    CRowAdapter* m_pAdapter = nullptr;
};
