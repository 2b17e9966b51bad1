// A drop-down list: items of text with a data value each, one selected (or
// none, -1), and a window text of its own that the owner may set. Setting
// the selection in code tells nobody; a user's choice (SUiDriver::SelectItem,
// a click on a row) fires EventCBSelChange.
#pragma once

#include <vector>

#include "SEvents.h"
#include "SWindow.h"

namespace SOUI {

enum { EVT_CB_SELCHANGE = 17000 };

class EventCBSelChange : public TplEventArgs<EventCBSelChange> {
    SOUI_EVENT_CLASS(EventCBSelChange, EVT_CB_SELCHANGE, L"on_combobox_sel_change")
public:
    explicit EventCBSelChange(SObject* pSender) : TplEventArgs<EventCBSelChange>(pSender) {}
    int nCurSel = -1;
};

class SComboBox : public SWindow {
    SOUI_CLASS_NAME(SComboBox, SWindow, L"combobox")
public:
    // Its choice is an event of its own: subscribers hear it too.
    SComboBox();
    // Inserts at iPos (the end for -1 or past it); answers the item's index.
    int InsertItem(int iPos, const wchar_t* pszText, int iIcon, LPARAM lParam);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Removes every item; nothing selected.
    void ResetContent();
    // -1 or a valid index; the window text becomes the item's text.
    BOOL SetCurSel(int iSel);
    int GetCurSel() const { return m_nCurSel; }
    // Empty for an index out of range.
    SStringW GetLBText(int iItem) const;
    LPARAM GetItemData(int iItem) const;
    // The first item whose text equals pszText, from iStart + 1; -1 if none.
    int FindString(const wchar_t* pszText, int iStart = -1) const;
    // What a user's choice does: select and fire the event.
    BOOL SelectByUser(int iSel);

private:
    struct Item {
        SStringW text;
        LPARAM data = 0;
    };
    std::vector<Item> m_items;
    int m_nCurSel = -1;
};

}  // namespace SOUI
