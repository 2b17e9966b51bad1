// A radio button: a click checks it and clears the radio buttons beside it.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SRadioBox : public SWindow {
    SOUI_CLASS_NAME(SRadioBox, SWindow, L"radio")
public:
    BOOL FireCommand() override;
};

}  // namespace SOUI
