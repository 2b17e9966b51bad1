// One row of a list or tile view.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SItemPanel : public SWindow {
    SOUI_CLASS_NAME(SItemPanel, SWindow, L"itempanel")
};

}  // namespace SOUI
