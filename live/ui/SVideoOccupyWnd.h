// The placeholder over a tile without video.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SVideoOccupyWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SVideoOccupyWnd, SOUI::SWindow, L"videoOccupyWnd")
};

}  // namespace KESTRIN
