// The window that plays a reward animation.
#pragma once

#include "SWindow.h"

class CPlayAnimationWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(CPlayAnimationWnd, SOUI::SWindow, L"playAnimationWnd")
public:
    CPlayAnimationWnd();
    ~CPlayAnimationWnd() override;
};
