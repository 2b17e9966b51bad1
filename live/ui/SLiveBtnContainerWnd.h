// The plug-in button strip.
#pragma once

#include "SWindow.h"

namespace KESTRIN {

class SLiveBtnContainerWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SLiveBtnContainerWnd, SOUI::SWindow, L"btnContainerWnd")
};

}  // namespace KESTRIN
