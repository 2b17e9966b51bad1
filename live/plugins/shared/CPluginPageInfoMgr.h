// The page and plug-in tab list of the lesson: filled from the class
// configuration, read by the live window to build its tabs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CPluginPageInfo.h"

class CPluginPageInfoMgr {
public:
    CPluginPageInfoMgr();
    ~CPluginPageInfoMgr();

    void Add(const CPluginPageInfo& info);
    void Clear();
    const std::vector<CPluginPageInfo>& GetList() const { return m_list; }
    // The first entry of a plug-in code, or null.
    const CPluginPageInfo* FindByCode(int pluginCode) const;
    const std::vector<std::wstring>& GetPageNames() const { return m_pageNames; }

private:
    std::vector<CPluginPageInfo> m_list;
    std::map<int, size_t> m_byCode;
    std::vector<std::wstring> m_pageNames;
};
