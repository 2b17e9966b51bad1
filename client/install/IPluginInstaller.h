// The install queue: helpers waiting and running (each list under its own
// recursive lock, taken running first), the state reports to the listener
// and to the helper, and the start of the next waiting install. The dialog
// implements the four operations that need windows and threads.
#pragma once

#include <list>
#include <mutex>
#include <string>

#include "IInstallHelper.h"
#include "IPluginInstallCallBack.h"

class PluginHeader;

class IPluginInstaller {
public:
    IPluginInstaller() = default;
    virtual ~IPluginInstaller() = default;
    IPluginInstaller(const IPluginInstaller&) = delete;
    IPluginInstaller& operator=(const IPluginInstaller&) = delete;

    // Runs with both locks held; true when the install was started.
    virtual bool StartInstall(IInstallHelper* helper) = 0;
    virtual bool CreateInstallHelper(PluginHeader* plugin, IInstallHelper** helper) = 0;
    virtual bool ReleaseInstallHelper(IInstallHelper* helper) = 0;
    virtual IInstallHelper* FindInstallHelper(PluginHeader* plugin) = 0;

    void SetListener(IPluginInstallCallBack* listener) { m_listener = listener; }
    IPluginInstallCallBack* GetListener() const { return m_listener; }

    // Queues the dialog's helper of the plug-in (once) and starts it when
    // there is room.
    void QueueHelper(PluginHeader* plugin, IPluginInstallCallBack* listener);
    bool StartNextWaiting();
    // To the listener, then to the helper; a helper whose run ended leaves
    // the running list.
    void ReportState(IInstallHelper* helper, int state, const std::wstring& text = std::wstring());
    // The helper of the same plug-in code, or every helper for null.
    bool RemoveHelper(IInstallHelper* helper, bool running);
    bool CancelHelpers(IInstallHelper* helper, bool running);
    bool CancelAll();
    int CountHelpers(bool running);
    int CountAll();

private:
    static bool _SameCode(IInstallHelper* a, IInstallHelper* b);

    IPluginInstallCallBack* m_listener = nullptr;
    std::list<IInstallHelper*> m_running;
    std::list<IInstallHelper*> m_waiting;
    std::recursive_mutex m_runningLock;
    std::recursive_mutex m_waitingLock;
};
