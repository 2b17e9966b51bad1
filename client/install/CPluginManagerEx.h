// The main client's plug-in manager: the shared manager plus the plug-ins
// the server offers to the logged-in user, the check whether one must be
// installed or updated, the install queue's registration and the installed
// list written after each successful install.
//
// The list is written by the login answer's worker and read on the
// user-interface thread, so it is under a lock; installs that end together
// update the installed list one at a time.
#pragma once

#include <list>
#include <mutex>
#include <string>

#include "CPluginManager.h"
#include "CPluginServerInfo.h"
#include "IPluginInstallCallBack.h"

class IPluginInstaller;
class PluginHeader;

// The package file of a plug-in in the download folder:
// "kestrin_plugin_<code>" with ".exe", ".zip" or ".7z" for package type 1,
// 2 or 3, and no extension for any other.
std::wstring GetPluginPackagePath(PluginHeader* plugin);
// The same in a given folder.
std::wstring GetPluginPackagePath(const std::wstring& folder, int code, int fileType);

class CPluginManagerEx : public CPluginManager, public IPluginInstallCallBack {
public:
    CPluginManagerEx();
    ~CPluginManagerEx() override;

    int CloseAllPlugins() override;

    // Copies the record into the helper of its code and lists the helper
    // (once); a record without a helper is dropped.
    void UpdatePluginInfo(const CPluginServerInfo& info);
    // Appends the listed plug-ins in order; 1 when there are any.
    int GetPluginList(std::list<PluginHeader*>& plugins);
    // 1 when a listed plug-in is missing and needed above the threshold, or
    // (with checkUpdates) has a newer version; compilerOnly looks only at
    // code 6.
    int CheckPlugins(bool checkUpdates, int threshold, bool compilerOnly);

    // Keeps the queue and listens to it; null is ignored.
    void SetInstaller(IPluginInstaller* installer);
    // Forgets the queue when it is that one (the dialog going away).
    void ClearInstaller(IPluginInstaller* installer);
    IPluginInstaller* GetInstaller();
    void QueueInstall(int code, IPluginInstallCallBack* listener);
    void QueueUpdate(int code, IPluginInstallCallBack* listener);

    // State 2: the plug-in's installed record gets the offered code, name and
    // version, and "vplugins.dat" is written.
    void OnInstallState(IInstallHelper* helper, int state, const std::wstring& text) override;

private:
    std::mutex m_listLock;
    std::list<PluginHeader*> m_plugins;
    std::mutex m_installerLock;
    IPluginInstaller* m_installer = nullptr;
    std::mutex m_saveLock;
};
