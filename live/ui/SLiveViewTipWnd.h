// The tip panel of the live view.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SLiveViewTipWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SLiveViewTipWnd, SOUI::SWindow, L"liveViewTipWnd")
};

}  // namespace KESTRIN
