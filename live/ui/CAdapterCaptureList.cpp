#include "CAdapterCaptureList.h"

#include "CWindowEnumerator.h"
#include "SIconWnd.h"

CAdapterCaptureList::CAdapterCaptureList(CWindowEnumerator* windows) : m_windows(windows) {}

int CAdapterCaptureList::getCount() {
    return m_windows != nullptr ? m_windows->GetCount() : 0;
}

void CAdapterCaptureList::getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) {
    if (pItem == nullptr) {
        return;
    }
    if (pItem->GetChildrenCount() == 0) {
        pItem->CreateChildren(xmlTemplate);
    }
    // A copy: another picker's refresh may rebuild the list meanwhile.
    CWindowItem item;
    if (m_windows == nullptr || !m_windows->GetItem(position, &item)) {
        return;
    }
    if (auto* icon = pItem->FindChildByName2<SOUI::SIconWnd>(L"wndIcon")) {
        icon->SetIcon(item.hIcon);
    }
    if (SOUI::SWindow* process = pItem->FindChildByName(L"wndProcess")) {
        process->SetWindowText(item.strLabel.c_str());
    }
    if (SOUI::SWindow* title = pItem->FindChildByName(L"wndTitle")) {
        title->SetWindowText(item.strTitle.c_str());
        title->SetToolTipText(item.strTitle.c_str());
    }
    if (SOUI::SWindow* check = pItem->FindChildByName(L"rdCheck")) {
        check->SetCheck(position == m_selected);
    }
}

bool CAdapterCaptureList::GetSelectedItem(CWindowItem* item) {
    if (m_selected < 0 || m_windows == nullptr) {
        return false;
    }
    return m_windows->GetItem(m_selected, item);
}

bool CAdapterCaptureList::OnSelChanging(SOUI::EventArgs* pEvt) {
    if (auto* evt = SOUI::sobj_cast<SOUI::EventLVSelChanging>(pEvt)) {
        m_selected = evt->iNewSel;
    }
    return true;
}

bool CAdapterCaptureList::OnSelChanged(SOUI::EventArgs* pEvt) {
    auto* evt = SOUI::sobj_cast<SOUI::EventLVSelChanged>(pEvt);
    if (evt == nullptr) {
        return true;
    }
    int old = evt->iOldSel;
    if (old >= 0) {
        notifyItemDataChanged(old);
    }
    m_selected = evt->iNewSel;
    if (m_selected >= 0 && m_selected != old) {
        notifyItemDataChanged(m_selected);
    }
    return true;
}
