// The control bar over one video tile.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SVideoControlWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SVideoControlWnd, SOUI::SWindow, L"liveVideoControl")
};

}  // namespace KESTRIN
