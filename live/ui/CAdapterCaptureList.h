// The rows of the share-target picker: one per window of the enumerator's
// list, with the program's icon, its file name, the window title and a radio
// mark on the selected row.
#pragma once

#include "CWindowItem.h"
#include "SAdapterBase.h"
#include "SEvents.h"

class CWindowEnumerator;

class CAdapterCaptureList : public SOUI::SAdapterBase {
public:
    explicit CAdapterCaptureList(CWindowEnumerator* windows);

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;

    // The item of the selected row; false when no row is selected (or the
    // list no longer has that row).
    bool GetSelectedItem(CWindowItem* item);
    int GetSelectedIndex() const { return m_selected; }

    // The list view's selection events (15100, 15101).
    bool OnSelChanging(SOUI::EventArgs* pEvt);
    bool OnSelChanged(SOUI::EventArgs* pEvt);

private:
    CWindowEnumerator* m_windows;  // not owned
    int m_selected = -1;
};
