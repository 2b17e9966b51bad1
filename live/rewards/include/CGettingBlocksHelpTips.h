// The small pop-up of the props shop that explains how blocks are earned,
// shown below the help image while the pointer rests on it.
#pragma once

#include "SHostWnd.h"

class CGettingBlocksHelpTips : public SOUI::SHostWnd {
public:
    CGettingBlocksHelpTips();
    ~CGettingBlocksHelpTips() override;

    // Centred below the rectangle (screen coordinates), 4 dp apart.
    void ShowAt(int left, int top, int right, int bottom);
    void Hide();
};
