#include "SCheckBox.h"

namespace SOUI {

BOOL SCheckBox::FireCommand() {
    if (!IsVisible(TRUE) || IsDisabled(TRUE)) {
        return FALSE;
    }
    SetCheck(!IsChecked());
    return SWindow::FireCommand();
}

}  // namespace SOUI
