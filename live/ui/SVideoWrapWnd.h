// One video tile.
#pragma once

#include <windows.h>

#include <cstdint>

#include "SWindow.h"

namespace KESTRIN {

class SVideoWrapWnd : public SOUI::SWindow {
    SOUI_CLASS_NAME(SVideoWrapWnd, SOUI::SWindow, L"liveVideo")

public:
    // Binds the tile's render window to its user's video: the own camera
    // when the tile's user is the own user, the remote video otherwise.
    void BindRenderWindow(uint32_t uid, uint32_t ownUid, HWND renderWnd);
    // The big stream while the tile is popped out or large, else the small.
    void ShowBigStream(uint32_t uid, bool big);
};

}  // namespace KESTRIN
