#include "CPluginManagerEx.h"

#include <algorithm>

#include "CAppPaths.h"
#include "IInstallHelper.h"
#include "IPluginInstaller.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "PluginInstallState.h"

std::wstring GetPluginPackagePath(const std::wstring& folder, int code, int fileType) {
    std::wstring name = L"kestrin_plugin_" + std::to_wstring(code);
    switch (fileType) {
        case 1:
            name += L".exe";
            break;
        case 2:
            name += L".zip";
            break;
        case 3:
            name += L".7z";
            break;
        default:
            break;
    }
    return folder + name;
}

std::wstring GetPluginPackagePath(PluginHeader* plugin) {
    if (plugin == nullptr) {
        return std::wstring();
    }
    return GetPluginPackagePath(CAppPaths::GetInstance().GetDownloadDir(), plugin->GetPluginCode(),
                                plugin->GetServerInfo().fileType);
}

CPluginManagerEx::CPluginManagerEx() = default;

CPluginManagerEx::~CPluginManagerEx() {
    std::lock_guard<std::mutex> guard(m_listLock);
    m_plugins.clear();
}

void CPluginManagerEx::UpdatePluginInfo(const CPluginServerInfo& info) {
    PluginHeader* plugin = GetPlugin(info.pluginCode);
    if (plugin == nullptr) {
        return;
    }
    plugin->SetServerInfo(info);
    std::lock_guard<std::mutex> guard(m_listLock);
    if (std::none_of(m_plugins.begin(), m_plugins.end(),
                     [&](PluginHeader* listed) { return listed->GetPluginCode() == info.pluginCode; })) {
        m_plugins.push_back(plugin);
    }
}

int CPluginManagerEx::GetPluginList(std::list<PluginHeader*>& plugins) {
    std::lock_guard<std::mutex> guard(m_listLock);
    plugins.insert(plugins.end(), m_plugins.begin(), m_plugins.end());
    return m_plugins.empty() ? 0 : 1;
}

int CPluginManagerEx::CheckPlugins(bool checkUpdates, int threshold, bool compilerOnly) {
    std::list<PluginHeader*> plugins;
    GetPluginList(plugins);
    for (PluginHeader* plugin : plugins) {
        bool qualifies = (!plugin->IsInstalled() && plugin->GetNeeded() > threshold) ||
                         (checkUpdates && plugin->NeedUpdate());
        if (!qualifies) {
            continue;
        }
        if (!compilerOnly || plugin->GetPluginCode() == 6) {
            return 1;
        }
    }
    return 0;
}

int CPluginManagerEx::CloseAllPlugins() {
    std::list<PluginHeader*> plugins;
    GetPluginList(plugins);
    for (PluginHeader* plugin : plugins) {
        plugin->ClosePlugin(1);
    }
    return plugins.empty() ? 0 : 1;
}

void CPluginManagerEx::SetInstaller(IPluginInstaller* installer) {
    if (installer == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_installerLock);
    m_installer = installer;
    installer->SetListener(this);
}

void CPluginManagerEx::ClearInstaller(IPluginInstaller* installer) {
    std::lock_guard<std::mutex> guard(m_installerLock);
    if (m_installer == installer) {
        m_installer = nullptr;
    }
}

IPluginInstaller* CPluginManagerEx::GetInstaller() {
    std::lock_guard<std::mutex> guard(m_installerLock);
    return m_installer;
}

void CPluginManagerEx::QueueInstall(int code, IPluginInstallCallBack* listener) {
    IPluginInstaller* installer = GetInstaller();
    if (installer == nullptr || code <= 0 || listener == nullptr) {
        return;
    }
    PluginHeader* plugin = GetPlugin(code);
    if (plugin != nullptr) {
        installer->QueueHelper(plugin, listener);
    }
}

void CPluginManagerEx::QueueUpdate(int code, IPluginInstallCallBack* listener) {
    QueueInstall(code, listener);
}

void CPluginManagerEx::OnInstallState(IInstallHelper* helper, int state, const std::wstring& /*text*/) {
    if (state != PLUGIN_INSTALL_SUCCEEDED || helper == nullptr) {
        return;
    }
    PluginHeader* plugin = helper->GetPlugin();
    if (plugin == nullptr) {
        return;
    }
    CPluginServerInfo server = plugin->GetServerInfo();
    CPluginLocalItem item = plugin->GetLocalItem();
    item.uid = server.pluginCode;
    item.name = server.name;
    item.ver = server.version;
    plugin->SetLocalItem(item);

    std::lock_guard<std::mutex> guard(m_saveLock);
    // The file that LoadPlugins read (or found missing) is the one written.
    CPluginLocalInfo& installed = _LocalInfo();
    installed.SetPluginItem(item);
    installed.SaveFile();
    Loglane::InfoLog("CPluginManagerEx::OnInstallState plug-in %d version %s recorded", item.uid,
                     KesWin32::WideToUtf8(item.ver).c_str());
}
