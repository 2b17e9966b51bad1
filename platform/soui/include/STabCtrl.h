// A tab control: its "page" children, of which one is shown at a time
// (attribute "curSel", default 0).
#pragma once

#include "STabPage.h"

namespace SOUI {

class STabCtrl : public SWindow {
    SOUI_CLASS_NAME(STabCtrl, SWindow, L"tabctrl")
public:
    STabCtrl();
    int GetItemCount() const;
    STabPage* GetItem(int index) const;
    int GetCurSel() const { return m_nCurSel; }
    // Shows page index and hides the others; FALSE for an index out of range.
    BOOL SetCurSel(int index);
    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;
    void OnInitFinished(pugi::xml_node xmlNode) override;

private:
    int m_nCurSel = 0;
};

}  // namespace SOUI
