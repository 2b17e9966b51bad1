/*
 * Asks the named edit box for its context menu one pixel inside its top-left corner; FALSE without
 * such a box.
 */
#include "SRichEdit.h"
#include "SUiDriver.h"

namespace SOUI {

BOOL SUiDriver::RightClick(SWindow* root, const wchar_t* name) {
    SRichEdit* edit = root ? sobj_cast<SRichEdit>(root->FindChildByName(name)) : nullptr;
    if (!edit) {
        return FALSE;
    }
    CRect rc = edit->GetWindowRect();
    return edit->ShowContextMenu(CPoint(rc.left + 1, rc.top + 1));
}

}  // namespace SOUI
