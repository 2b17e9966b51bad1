// Tests: what the last AnimateWindow call on a window asked for.
#pragma once

#include <windows.h>

struct KesAnimation {
    DWORD time = 0;
    DWORD flags = 0;
    int count = 0;  // calls on this window so far
};

// false when AnimateWindow was never called on the window.
bool KesLastAnimation(HWND window, KesAnimation* animation);
