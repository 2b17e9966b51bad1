// A push button: a click fires the command event (10000).
#pragma once

#include "SWindow.h"

namespace SOUI {

class SButton : public SWindow {
    SOUI_CLASS_NAME(SButton, SWindow, L"button")
};

}  // namespace SOUI
