// The live client's plug-in manager: the installed plug-in list and the
// plug-in helpers that start and embed the programming tools.
#pragma once

#include "CPluginLocalInfo.h"
#include "IPluginManager.h"

class CPluginManager : public IPluginManager {
public:
    CPluginManager();
    ~CPluginManager() override;
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    bool LoadPlugins() override;

    const CPluginLocalInfo& GetLocalInfo() const { return m_localInfo; }

private:
    CPluginLocalInfo m_localInfo;
};
