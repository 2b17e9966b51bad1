#include "SPluginButtonWrapContainer.h"

namespace KESTRIN {

SPluginButtonWrapContainer::~SPluginButtonWrapContainer() {
    m_pCurrent = nullptr;
    m_items.clear();
    for (CPluginButtonInfo* info : m_made) {
        delete info;
    }
    m_made.clear();
}

void SPluginButtonWrapContainer::AddButton(int id, SOUI::SWindow* button, int userData) {
    if (button == nullptr) {
        return;
    }
    auto* info = new CPluginButtonInfo(button, userData);
    m_made.push_back(info);
    AddItem(id, info);
}

SOUI::SWindow* SPluginButtonWrapContainer::GetButton(int id, int* userData) {
    CPluginButtonInfo* info = FindItem(id);
    if (info == nullptr) {
        return nullptr;
    }
    if (userData != nullptr) {
        *userData = info->GetUserData();
    }
    return info->GetButton();
}

}  // namespace KESTRIN
