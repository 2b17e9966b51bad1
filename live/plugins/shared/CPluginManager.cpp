#include "CPluginManager.h"

#include "CAppPaths.h"
#include "CCodeBlockHelper.h"
#include "CRobotPluginsHelper.h"
#include "CVsCodePluginHelper.h"
#include "CWpsPluginHelper.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "StringHelper.h"

CPluginManager::CPluginManager() {
    CCodeBlockHelper::GetInstance();
    CWpsPluginHelper::GetInstance();
    CRobotPluginsHelper::GetInstance();
    CVsCodePluginHelper::GetInstance();
}

CPluginManager::~CPluginManager() = default;

bool CPluginManager::LoadPlugins() {
    return LoadPlugins(CAppPaths::GetInstance().GetPluginListFile());
}

bool CPluginManager::LoadPlugins(const std::wstring& listFile) {
    // A first lesson on a machine without installed tools has no list yet.
    bool loaded = m_localInfo.LoadFile(listFile);
    Loglane::InfoLog("CPluginManager::LoadPlugins(%s) %s, %zu records", UnicodeToUtf8(listFile).c_str(),
                     loaded ? "loaded" : "no list", m_localInfo.GetItems().size());
    PluginHeader::ForEachPlugin(
        [](PluginHeader* plugin, void* context) {
            auto* info = static_cast<CPluginLocalInfo*>(context);
            CPluginLocalItem item;
            if (info->GetPluginItem(plugin->GetPluginCode(), item)) {
                plugin->SetLocalItem(item);
            }
            plugin->Reset();
        },
        &m_localInfo);
    return loaded;
}

int CPluginManager::OpenPlugin(int code, const PluginHostInfo& hostInfo, PluginCallBack* callback) {
    PluginHeader* plugin = GetPlugin(code);
    return plugin != nullptr ? plugin->Open(hostInfo, callback) : 0;
}

int CPluginManager::ClosePlugin(int code) {
    PluginHeader* plugin = GetPlugin(code);
    return plugin != nullptr ? plugin->Close() : 0;
}

int CPluginManager::CloseAllPlugins() {
    int count = 0;
    PluginHeader::ForEachPlugin(
        [](PluginHeader* plugin, void* context) {
            ++*static_cast<int*>(context);
            plugin->ClosePlugin(1);
        },
        &count);
    return count > 0 ? 1 : 0;
}

PluginHeader* CPluginManager::GetPlugin(int code) {
    return PluginHeader::GetPlugin(code);
}
