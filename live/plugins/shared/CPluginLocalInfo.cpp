#include "CPluginLocalInfo.h"

CPluginLocalInfo::CPluginLocalInfo() = default;

CPluginLocalInfo::~CPluginLocalInfo() = default;

bool CPluginLocalInfo::_ParseUserData(const char* text) {
    m_text = text != nullptr ? text : "";
    return true;
}
