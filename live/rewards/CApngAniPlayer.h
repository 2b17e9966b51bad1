// The APNG player control.
#pragma once

#include "SWindow.h"

// Adds to SWindow only the class name apngAniPlayer that layouts use.
class CApngAniPlayer : public SOUI::SWindow {
    SOUI_CLASS_NAME(CApngAniPlayer, SOUI::SWindow, L"apngAniPlayer")
public:
    CApngAniPlayer();
    ~CApngAniPlayer() override;
};
