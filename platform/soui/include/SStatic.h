// Static text.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SStatic : public SWindow {
    SOUI_CLASS_NAME(SStatic, SWindow, L"text")
};

}  // namespace SOUI
