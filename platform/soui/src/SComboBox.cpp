#include "SComboBox.h"

namespace SOUI {

SComboBox::SComboBox() {
    m_evtSet.addEvent(EVT_CB_SELCHANGE, EventCBSelChange::GetClassName());
}

int SComboBox::InsertItem(int iPos, const wchar_t* pszText, int /*iIcon*/, LPARAM lParam) {
    Item item;
    item.text = pszText ? pszText : L"";
    item.data = lParam;
    if (iPos < 0 || iPos > GetCount()) {
        iPos = GetCount();
    }
    m_items.insert(m_items.begin() + iPos, item);
    if (m_nCurSel >= iPos) {
        ++m_nCurSel;
    }
    return iPos;
}

void SComboBox::ResetContent() {
    m_items.clear();
    m_nCurSel = -1;
}

BOOL SComboBox::SetCurSel(int iSel) {
    if (iSel < -1 || iSel >= GetCount()) {
        return FALSE;
    }
    m_nCurSel = iSel;
    SetWindowText(iSel >= 0 ? m_items[iSel].text.c_str() : L"");
    return TRUE;
}

SStringW SComboBox::GetLBText(int iItem) const {
    return iItem >= 0 && iItem < GetCount() ? m_items[iItem].text : SStringW();
}

LPARAM SComboBox::GetItemData(int iItem) const {
    return iItem >= 0 && iItem < GetCount() ? m_items[iItem].data : 0;
}

int SComboBox::FindString(const wchar_t* pszText, int iStart) const {
    SStringW text = pszText ? pszText : L"";
    for (int i = iStart + 1; i < GetCount(); ++i) {
        if (m_items[i].text == text) {
            return i;
        }
    }
    return -1;
}

BOOL SComboBox::SelectByUser(int iSel) {
    if (iSel < 0 || iSel >= GetCount() || !IsVisible(TRUE) || IsDisabled(TRUE)) {
        return FALSE;
    }
    SetCurSel(iSel);
    EventCBSelChange evt(this);
    evt.nCurSel = iSel;
    FireEvent(evt);
    return TRUE;
}

}  // namespace SOUI
