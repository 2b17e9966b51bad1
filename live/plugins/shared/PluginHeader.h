// The base of every external programming tool that the client starts and
// shows inside its own window. One object per tool lives for the whole
// process; the helpers derive from it and fill in what differs per tool.
//
// It starts the tool's process, waits on a worker thread (every 50 ms) for
// the tool's top-level window, reports through PluginCallBack, re-parents the
// window into the host when the page asks, keeps its visibility and place in
// step with the page, watches the tool on a second worker thread (every
// watch interval) and starts it again when it disappears while shown, and
// closes or ends it.
//
// Only processes that this client started (and their children) are the
// tool: a user's own program of the same name is never embedded or hidden.
// Ending goes through CheckProcessByName, which ends only those too.
//
// Threads: the user-interface thread (Open, Close, ShowPlugin, SetPluginRect,
// AttachWindow), the wait thread and the watch thread. The fields they share
// are atomics or under one lock; Close stops both threads, wakes their sleeps
// and joins them, so no thread outlives a Close and the next Open starts
// afresh. A restart from the watch thread ends that thread's loop; the next
// start or Close joins it.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "CPluginLocalItem.h"
#include "CPluginServerInfo.h"
#include "PluginCallBack.h"
#include "PluginHostInfo.h"

// The tool's state.
enum PluginState {
    PLUGIN_STATE_IDLE = 0,
    PLUGIN_STATE_CLOSING = 1,
    PLUGIN_STATE_RUNNING = 2,  // window found
    PLUGIN_STATE_WAITING = 3,  // waiting for the tool window
};

// Starts a tool: the executable path as application name, a writable copy
// of the command line, no inherited handles, the working folder, shown
// (SW_SHOW) or hidden (SW_HIDE). The process and thread handles are closed
// at once. The CreateProcessW result.
BOOL StartPluginProcess(const std::wstring& exePath, const std::wstring& commandLine,
                        const std::wstring& workingFolder, int show);

class PluginHeader {
public:
    // A non-zero code registers the helper under that code (a later helper
    // with the same code replaces it).
    PluginHeader(int code, int packageType, int attachModes, int attachMode);
    virtual ~PluginHeader();
    PluginHeader(const PluginHeader&) = delete;
    PluginHeader& operator=(const PluginHeader&) = delete;

    // 0 when the mode is not supported or the helper is not idle; else 1.
    virtual int SetAttachMode(int mode);
    // Forgets the callback, the state, the shown flag and the window, and
    // finds the install folder. 1.
    virtual int Reset();
    // 0 unless idle; else starts the tool (see Launch).
    virtual int Open(const PluginHostInfo& hostInfo, PluginCallBack* callback);
    // Stops and joins both worker threads; 1 when idle, else CloseTool(1).
    virtual int Close();
    virtual int IsProcessRunning();
    virtual int IsPluginWindow(HWND window);
    // TerminateOrHide(force); when that answers 0, WM_CLOSE to the window. 1.
    virtual int ClosePlugin(int force);
    virtual int AttachWindow(HWND host, RECT rc);
    virtual int DetachWindow();
    virtual HWND GetPluginWnd();
    virtual HWND FindPluginWnd();
    virtual int CheckPluginWnd();
    virtual int IsInstalled();
    virtual int NeedUpdate();
    virtual void SetPluginRect(RECT rc);
    virtual void ShowPlugin(int show);
    virtual int IsShown();
    virtual const wchar_t* MakeInstallCmdLine(const wchar_t* installer);
    virtual std::wstring FindInstallFolder() = 0;
    // The install folder, found first when empty. Valid until the folder
    // changes (only InitInstallFolder changes it).
    virtual const wchar_t* GetInstallFolder();
    virtual int LaunchProcess(int restart);
    virtual int TerminateOrHide(int kill);
    virtual void ShowPluginWnd();
    virtual void HidePluginWnd(int reparent);
    virtual void InitInstallFolder();
    virtual void StartWatchThread();
    virtual void StopWatchThread(int wait);
    virtual void OnWaitTick();
    virtual void OnPluginWndFound();
    virtual void OnPluginClosed();
    virtual void SyncPluginWnd();
    virtual void UpdatePluginWndPos(HWND window);
    virtual std::wstring GetExePath();

    // Switches watching on or off and sets its interval; startNow starts
    // the watch thread at once.
    void SetWatchOptions(int enable, int intervalMs, int startNow);

    const wchar_t* GetExeName() const { return m_strExeName.c_str(); }
    const wchar_t* GetWindowTitle() const { return m_strTitle.c_str(); }
    int GetPluginCode() const { return m_nCode; }
    int GetPackageType() const { return m_nPackageType; }
    int GetAttachMode() const { return m_nAttachMode.load(); }
    int GetState() const { return m_nState.load(); }
    // The server record's name when it has one, else the installed name.
    std::wstring GetDisplayName();
    int GetInstallFlag() const { return m_nInstallFlag.load(); }
    // Whether the user needs the tool soon (the main client's login answer
    // sets it; its plug-in manager offers to install the needed ones).
    int GetNeeded() const { return m_nNeeded.load(); }
    void SetNeeded(int needed) { m_nNeeded = needed; }
    // The file that the tool is to open when it starts.
    std::wstring GetLaunchArgument() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_strLaunchArgument;
    }
    void SetLaunchArgument(const std::wstring& argument) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strLaunchArgument = argument;
    }
    int SetInstallFlag(int flag) { return m_nInstallFlag.exchange(flag); }

    CPluginLocalItem GetLocalItem();
    void SetLocalItem(const CPluginLocalItem& item);
    CPluginServerInfo GetServerInfo();
    void SetServerInfo(const CPluginServerInfo& info);

    // WM_COPYDATA to the tool window: dwData = code and either no data or
    // the text's UTF-16 code units without terminator. wParam names the host
    // window (or null): no address goes to the tool. 0 without a window.
    int SendCommand(int code);
    int SendCommand(int code, const std::wstring& text);

    // The helper registered under the code, or null.
    static PluginHeader* GetPlugin(int code);
    // Every registered helper in code order.
    static void ForEachPlugin(void (*visit)(PluginHeader* plugin, void* context), void* context);

protected:
    // Stops both worker threads and joins them. Each helper's destructor
    // calls it first: a thread still running while the helper's own part is
    // taken down would call its overrides on a half-destroyed object (the
    // process-wide helpers go at the program's exit, a tool may still be
    // starting then).
    void StopThreads();
    // Starts (or, with restart, starts again) the tool: see the base's steps.
    int Launch(int restart);
    // Closes the tool: ends or hides it when this client started it,
    // otherwise gives its window back; then OnPluginClosed.
    int CloseTool(int kill);

    PluginCallBack* _Callback() const { return m_pCallback.load(); }
    PluginHostInfo _HostInfo();
    HWND _SavedOwner();
    // Sleeps for `ms` clock milliseconds; wakes early (false) when the
    // helper is stopping or `keepOn` no longer holds.
    bool _Sleep(uint64_t ms, const std::function<bool()>& keepOn);

    std::wstring m_strTitle;
    std::wstring m_strExeName;
    std::wstring m_strInstallFolder;  // under m_lock
    std::wstring m_strInstallCmdLine;
    std::wstring m_strLaunchArgument;  // under m_lock

    std::mutex m_lock;  // the strings, records, host info, snapshot and rectangle

    std::atomic<HWND> m_hPluginWnd{nullptr};

private:
    void _WaitLoop(unsigned generation);
    void _WatchLoop(unsigned generation);
    bool _Watching(unsigned generation) const;
    void _StartWaitThread();
    // Both threads, taken out under the lock and joined outside it.
    void _JoinThreads();
    static void _Register(int code, PluginHeader* plugin);
    static void _Unregister(int code, PluginHeader* plugin);

    std::atomic<PluginCallBack*> m_pCallback{nullptr};
    PluginHostInfo m_hostInfo;

    // Snapshot of the tool window as first found.
    struct WindowSnapshot {
        int valid = 0;
        int wasVisible = 0;
        LONG_PTR savedStyle = 0;
        RECT savedRect = {0, 0, 0, 0};
        HWND savedOwner = nullptr;
    } m_snapshot;

    CPluginLocalItem m_localItem;
    CPluginServerInfo m_serverInfo;

    const int m_nCode;
    const int m_nPackageType;
    const int m_nAttachModes;
    std::atomic<int> m_nAttachMode;
    std::atomic<int> m_nState{PLUGIN_STATE_IDLE};
    std::atomic<int> m_nInstallFlag{0};
    std::atomic<int> m_nNeeded{0};
    std::atomic<int> m_nLaunched{0};
    std::atomic<int> m_nRestart{0};
    RECT m_rcPlugin = {0, 0, 0, 0};
    std::atomic<int> m_nShown{0};
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bWatchEnabled{false};
    std::atomic<bool> m_bWatching{false};
    std::atomic<int> m_nWatchInterval{1000};

    // The worker threads; the objects are touched only under m_threadLock.
    std::mutex m_threadLock;
    std::thread m_waitThread;
    std::atomic<unsigned> m_nWaitGeneration{0};
    std::thread m_watchThread;
    std::atomic<unsigned> m_nWatchGeneration{0};
    std::condition_variable m_wake;  // with m_lock: stop and watch changes
};
