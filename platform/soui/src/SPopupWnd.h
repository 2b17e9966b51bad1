// What the library's small pop-up windows (a combo box's list, a control's
// tip) share: their window class, registered once, and a paint that fills
// the face, draws what the pop-up shows and frames it with a one-pixel
// border.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "SCairoRenderTarget.h"

namespace SOUI {

class SPopupWnd {
public:
    // Registers the class `className` with `proc`; true when it is registered
    // (now or before). Callers keep the answer in a static of their own, so
    // a class is registered once per process.
    static bool Register(const wchar_t* className, WNDPROC proc);

    // Paints `window` for WM_PAINT: `face` over the whole surface, then
    // `draw` with the render target and the whole rectangle, then the border.
    static void Paint(HWND window, uint32_t face, uint32_t border,
                      const std::function<void(SCairoRenderTarget& rt, const RECT& all)>& draw);
};

}  // namespace SOUI
