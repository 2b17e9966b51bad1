// The live client's plug-in manager: loads the installed plug-in list,
// hands each helper its record, and opens, closes and finds helpers by
// plug-in code through the helpers' registry.
#pragma once

#include <string>

#include "CPluginLocalInfo.h"
#include "IPluginManager.h"

class CPluginManager : public IPluginManager {
public:
    // Makes sure the four tool helpers exist (and are registered).
    CPluginManager();
    virtual ~CPluginManager();
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    int OpenPlugin(int code, const PluginHostInfo& hostInfo, PluginCallBack* callback) override;
    int ClosePlugin(int code) override;
    int CloseAllPlugins() override;
    PluginHeader* GetPlugin(int code) override;

    // Loads "vplugins.dat" of the plug-ins folder, copies each helper's
    // record into it and resets every helper. False when no list was read
    // (the helpers are reset all the same).
    bool LoadPlugins();
    // The same from another list file.
    bool LoadPlugins(const std::wstring& listFile);

    const CPluginLocalInfo& GetLocalInfo() const { return m_localInfo; }

protected:
    // The installed list, for the main client's manager that rewrites it.
    CPluginLocalInfo& _LocalInfo() { return m_localInfo; }

private:
    CPluginLocalInfo m_localInfo;
};
