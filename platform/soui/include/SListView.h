// A list view fed by an adapter: one row window (SItemPanel) per item, built
// from the view's <template> element; rows stack downwards ("itemHeight").
// A click inside a row selects it (events 15100 and 15101).
#pragma once

#include "ILvAdapter.h"
#include "SAutoRefPtr.h"
#include "SItemPanel.h"

namespace SOUI {

class SListView : public SWindow, protected ILvDataSetObserver {
    SOUI_CLASS_NAME(SListView, SWindow, L"listview")
public:
    SListView();
    ~SListView() override;

    // Holds a reference to the adapter and builds the rows.
    BOOL SetAdapter(ILvAdapter* adapter);
    ILvAdapter* GetAdapter() { return m_adapter; }
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    SItemPanel* GetItemPanel(int iItem) const;
    int GetSel() const { return m_iSel; }
    // Selects a row (-1 for none). With bNotify the changing event may cancel
    // it and the changed event follows.
    void SetSel(int iItem, BOOL bNotify = FALSE);
    pugi::xml_node GetTemplate() { return m_xmlTemplate.document_element(); }

    SWindow* CreateChildren(pugi::xml_node xmlNode) override;
    BOOL _HandleEvent(EventArgs* pEvt) override;
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;

protected:
    void onChanged() override;
    void onInvalidated() override;
    void OnItemChanged(int iItem) override;
    virtual SStringW _RowPos(int iItem) const;
    void _RebuildRows();

    SAutoRefPtr<ILvAdapter> m_adapter;
    pugi::xml_document m_xmlTemplate;
    std::vector<SItemPanel*> m_rows;
    int m_iSel = -1;
    SLayoutSize m_itemHeight{30.f, SLayoutSize::dp};
};

}  // namespace SOUI
