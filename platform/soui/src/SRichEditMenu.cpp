// The edit box's context menu and its notification mask.
#include "SRichEdit.h"

namespace SOUI {

BOOL SRichEdit::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == EM_SETEVENTMASK) {
        lResult = static_cast<LRESULT>(m_dwEventMask);
        m_dwEventMask = static_cast<DWORD>(lParam);
        return TRUE;
    }
    if (uMsg == EM_GETEVENTMASK) {
        lResult = static_cast<LRESULT>(m_dwEventMask);
        return TRUE;
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

BOOL SRichEdit::ShowContextMenu(const CPoint& pt) {
    if (!IsVisible(TRUE) || IsDisabled(TRUE)) {
        return FALSE;
    }
    EventCtxMenu evt(this);
    evt.pt = pt;
    FireEvent(evt);
    if (evt.bCancel) {
        return FALSE;
    }
    // Headless: the menu counts as shown; nothing is drawn.
    ++m_nMenusShown;
    return TRUE;
}

}  // namespace SOUI
