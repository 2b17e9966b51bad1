/*
 * Shows one tab page at a time out of the STabPage children. Indexes count pages only, so other
 * children do not shift them. SetCurSel switches visibility and reports a change, while
 * OnInitFinished applies the index collected during loading.
 */
#include "STabCtrl.h"

namespace SOUI {

STabCtrl::STabCtrl() {
    m_evtSet.addEvent(EVT_TAB_SELCHANGED, EventTabSelChanged::GetClassName());
}

int STabCtrl::GetItemCount() const {
    int n = 0;
    for (SWindow* child : m_children) {
        if (child->IsClass(STabPage::GetClassName())) {
            ++n;
        }
    }
    return n;
}

STabPage* STabCtrl::GetItem(int index) const {
    int n = 0;
    for (SWindow* child : m_children) {
        if (STabPage* page = sobj_cast<STabPage>(child)) {
            if (n++ == index) {
                return page;
            }
        }
    }
    return nullptr;
}

BOOL STabCtrl::SetCurSel(int index) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    int old = m_nCurSel;
    // Stored before the pages change and the event fires, so handlers already see the new
    // selection.
    m_nCurSel = index;
    for (int i = 0; i < GetItemCount(); ++i) {
        GetItem(i)->SetVisible(i == index);
    }
    if (old != index) {
        EventTabSelChanged evt(this);
        evt.uOldSel = old;
        evt.uNewSel = index;
        FireEvent(evt);
    }
    return TRUE;
}

BOOL STabCtrl::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    long long v = 0;
    if (name == L"curSel" && ParseAttrInteger(value, &v)) {
        m_nCurSel = static_cast<int>(v);
        // While loading, the index is only remembered; OnInitFinished selects the page later.
        if (!bLoading) {
            SetCurSel(m_nCurSel);
        }
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

void STabCtrl::OnInitFinished(pugi::xml_node /*xmlNode*/) {
    int sel = m_nCurSel;
    // With -1 as the old selection, the first SetCurSel counts as a change and fires the event. If
    // it refuses the index, the loaded value is put back.
    m_nCurSel = -1;
    if (!SetCurSel(sel)) {
        m_nCurSel = sel;
    }
}

}  // namespace SOUI
