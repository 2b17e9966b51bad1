// A check box: a click toggles its check, then fires the command event.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SCheckBox : public SWindow {
    SOUI_CLASS_NAME(SCheckBox, SWindow, L"check")
public:
    BOOL FireCommand() override;
};

}  // namespace SOUI
