// What a window shown on the display looks like when its procedure leaves
// WM_PAINT to DefWindowProcW (dialogs of the MFC stand-in, plain windows):
// the dialog face, and each visible child window drawn by its class (a
// button's box and caption, a static text, an edit's white box and text,
// a flat box with its text for any other).
#pragma once

#include <windows.h>

namespace KesWin32 {

void PaintDefaultLook(HWND window);

}  // namespace KesWin32
