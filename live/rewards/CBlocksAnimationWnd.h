// The window that plays the blocks award animation.
#pragma once

#include "SWindow.h"

class CBlocksAnimationWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(CBlocksAnimationWnd, SOUI::SWindow, L"blocksAnimationWnd")
public:
    CBlocksAnimationWnd();
    ~CBlocksAnimationWnd() override;
};
