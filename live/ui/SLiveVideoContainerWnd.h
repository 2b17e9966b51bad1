// The video grid.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SLiveVideoContainerWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SLiveVideoContainerWnd, SOUI::SWindow, L"videoContainer")
};

}  // namespace KESTRIN
