/*
 * Shows a list as one child panel per adapter item, with m_rows in item order so that a row's
 * index is its item's index. Attaching an adapter, or its notice that the data changed, destroys
 * the rows and creates them anew, and the adapter fills each through getView. A command event from
 * inside a row leads to SetSel, which fires one event that can cancel the change and another once
 * it is made.
 */
#include "SListView.h"

#include <cstring>

namespace SOUI {

SListView::SListView() {
    m_evtSet.addEvent(EVT_LV_SELCHANGING, EventLVSelChanging::GetClassName());
    m_evtSet.addEvent(EVT_LV_SELCHANGED, EventLVSelChanged::GetClassName());
}

SListView::~SListView() {
    if (m_adapter) {
        m_adapter->unregisterDataSetObserver(this);
    }
}

BOOL SListView::SetAdapter(ILvAdapter* adapter) {
    if (m_adapter) {
        m_adapter->unregisterDataSetObserver(this);
    }
    m_adapter = adapter;
    if (m_adapter) {
        m_adapter->registerDataSetObserver(this);
    }
    // The old index refers to the former adapter's data, so it is dropped here, without a
    // selection event.
    m_iSel = -1;
    _RebuildRows();
    return TRUE;
}

SItemPanel* SListView::GetItemPanel(int iItem) const {
    if (iItem < 0 || iItem >= GetItemCount()) {
        return nullptr;
    }
    return m_rows[static_cast<size_t>(iItem)];
}

SStringW SListView::_RowPos(int /*iItem*/) const {
    return L"0,[0,-0,@" + m_itemHeight.toString();
}

void SListView::_RebuildRows() {
    for (SItemPanel* row : m_rows) {
        DestroyChild(row);
    }
    m_rows.clear();
    int n = m_adapter ? m_adapter->getCount() : 0;
    for (int i = 0; i < n; ++i) {
        auto* row = new SItemPanel();
        InsertChild(row);
        row->SetAttribute(L"pos", _RowPos(i), TRUE);
        // The row is already a child, positioned and recorded when the adapter fills it.
        m_rows.push_back(row);
        m_adapter->getView(i, row, GetTemplate());
    }
}

void SListView::SetSel(int iItem, BOOL bNotify) {
    // -1 is accepted and clears the selection. Choosing the current row again ends here, so it
    // fires no events.
    if (iItem < -1 || iItem >= GetItemCount() || iItem == m_iSel) {
        return;
    }
    int old = m_iSel;
    if (bNotify) {
        EventLVSelChanging changing(this);
        changing.iOldSel = old;
        changing.iNewSel = iItem;
        // m_iSel still holds the old index while handlers run, so a cancel has nothing to undo.
        FireEvent(changing);
        if (changing.bCancel) {
            return;
        }
    }
    m_iSel = iItem;
    // The rows that lose and gain the selection's look paint again.
    for (int row : {old, iItem}) {
        // Either index can be -1, for which GetItemPanel returns null.
        if (SItemPanel* panel = GetItemPanel(row)) {
            panel->Invalidate();
        }
    }
    if (bNotify) {
        EventLVSelChanged changed(this);
        changed.iOldSel = old;
        changed.iNewSel = iItem;
        FireEvent(changed);
    }
}

SWindow* SListView::CreateChildren(pugi::xml_node xmlNode) {
    if (pugi::xml_node tpl = xmlNode.child("template")) {
        m_xmlTemplate.reset();
        // append_copy makes a deep copy, so the template does not depend on the document that
        // xmlNode belongs to.
        m_xmlTemplate.append_copy(tpl);
        if (pugi::xml_attribute h = tpl.attribute("itemHeight")) {
            m_itemHeight.parseString(S_CA2W(h.value()));
        }
    }
    SWindow* first = nullptr;
    SWindow* last = nullptr;
    for (pugi::xml_node child = xmlNode.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && strcmp(child.name(), "template") != 0) {
            SWindow* created = _CreateChildElement(child, last);
            if (!first) {
                first = created;
            }
        }
    }
    return first;
}

BOOL SListView::_HandleEvent(EventArgs* pEvt) {
    if (pEvt->GetID() == EVT_CMD) {
        // A click inside a row selects that row; the click goes on to the host.
        for (SWindow* w = dynamic_cast<SWindow*>(pEvt->sender); w; w = w->GetParent()) {
            // Climbs from the sender to the direct child of the list that contains it. If that
            // child is not in m_rows, the selection stays as it is.
            if (w->GetParent() == this) {
                for (int i = 0; i < GetItemCount(); ++i) {
                    if (m_rows[static_cast<size_t>(i)] == w) {
                        SetSel(i, TRUE);
                    }
                }
                break;
            }
        }
    }
    return FALSE;
}

BOOL SListView::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"itemHeight") {
        m_itemHeight.parseString(value);
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

void SListView::onChanged() {
    int sel = m_iSel;
    _RebuildRows();
    // The selection is kept by index, not by item: index 4 survives a rebuild to 5 rows but
    // becomes -1 with 4. No selection event is fired for this.
    m_iSel = sel < GetItemCount() ? sel : -1;
}

void SListView::onInvalidated() {
    onChanged();
}

void SListView::OnItemChanged(int iItem) {
    if (SItemPanel* row = GetItemPanel(iItem)) {
        // Refills the existing panel, so the other rows and the selection are untouched.
        m_adapter->getView(iItem, row, GetTemplate());
    }
}

}  // namespace SOUI
