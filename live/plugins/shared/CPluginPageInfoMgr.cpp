#include "CPluginPageInfoMgr.h"

CPluginPageInfoMgr::CPluginPageInfoMgr() = default;

CPluginPageInfoMgr::~CPluginPageInfoMgr() = default;

void CPluginPageInfoMgr::Add(const CPluginPageInfo& info) {
    m_list.push_back(info);
    if (info.pluginCode != 0) {
        m_byCode.emplace(info.pluginCode, m_list.size() - 1);
    } else {
        m_pageNames.push_back(info.name);
    }
}

void CPluginPageInfoMgr::Clear() {
    m_list.clear();
    m_byCode.clear();
    m_pageNames.clear();
}

const CPluginPageInfo* CPluginPageInfoMgr::FindByCode(int pluginCode) const {
    auto it = m_byCode.find(pluginCode);
    return it == m_byCode.end() ? nullptr : &m_list[it->second];
}
