/*
 * Makes radio boxes under one parent exclusive: a command on one clears its siblings.
 */
#include "SRadioBox.h"

namespace SOUI {

BOOL SRadioBox::FireCommand() {
    if (!IsVisible(TRUE) || IsDisabled(TRUE)) {
        return FALSE;
    }
    if (SWindow* parent = GetParent()) {
        for (int i = 0; i < parent->GetChildrenCount(); ++i) {
            SWindow* sib = parent->GetChild(i);
            if (sib != this && sib->IsClass(SRadioBox::GetClassName())) {
                sib->SetCheck(FALSE);
            }
        }
    }
    // Checked before the command is fired, so its handlers already see the new choice.
    SetCheck(TRUE);
    return SWindow::FireCommand();
}

}  // namespace SOUI
