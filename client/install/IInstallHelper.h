// One plug-in in the install dialog: whether its install runs, how its
// current installation is saved and restored around an install, and what
// happens after success. The queue reports every state through
// OnInstallEvent.
#pragma once

#include <atomic>
#include <string>

#include "IPluginInstallCallBack.h"

class PluginHeader;

class IInstallHelper {
public:
    IInstallHelper() = default;
    virtual ~IInstallHelper() = default;
    IInstallHelper(const IInstallHelper&) = delete;
    IInstallHelper& operator=(const IInstallHelper&) = delete;

    virtual bool BackUp() { return true; }
    virtual bool Recover() { return true; }
    virtual bool ClearBackUp() { return true; }
    virtual void StartInstall() { m_running = 1; }
    // An install of the helper's own; `handled` tells whether it did one.
    virtual int CustomInstall(const std::wstring& /*packagePath*/, bool& handled) {
        handled = false;
        return 3;
    }
    virtual bool IsRunning() { return m_running.load() != 0; }
    virtual bool IsReady() { return false; }
    virtual void Cancel() { m_running = 0; }
    virtual int GetPluginCode() { return 0; }
    virtual PluginHeader* GetPlugin() { return nullptr; }
    // States 2, 3 and 4 end the run (2 runs OnInstallSuccess first) and
    // answer false; the others answer true. The listener hears each.
    virtual bool OnInstallEvent(int state, const std::wstring& text);
    virtual void OnInstallSuccess() {}

    IPluginInstallCallBack* GetListener() const { return m_listener.load(); }
    void SetListener(IPluginInstallCallBack* listener) { m_listener = listener; }

protected:
    // Written by the user-interface thread and the install thread.
    std::atomic<int> m_running{0};
    std::atomic<IPluginInstallCallBack*> m_listener{nullptr};
};
