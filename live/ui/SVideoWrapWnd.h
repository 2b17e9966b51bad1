// One video tile.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SVideoWrapWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SVideoWrapWnd, SOUI::SWindow, L"liveVideo")
};

}  // namespace KESTRIN
