#include "CPluginManager.h"

#include "CAppPaths.h"
#include "Loglane.h"
#include "StringHelper.h"

CPluginManager::CPluginManager() = default;

CPluginManager::~CPluginManager() = default;

bool CPluginManager::LoadPlugins() {
    const wchar_t* path = CAppPaths::GetInstance().GetPluginListFile();
    // A first lesson on a machine without installed tools has no list yet.
    bool loaded = m_localInfo.LoadFile(path);
    Loglane::InfoLog("CPluginManager::LoadPlugins(%s) %s", UnicodeToUtf8(path).c_str(),
                     loaded ? "loaded" : "no list");
    return loaded;
}
