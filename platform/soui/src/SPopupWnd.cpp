/*
 * Registers window classes for small pop-ups and paints the face and border around what a callback
 * draws.
 */
#include "SPopupWnd.h"

namespace SOUI {

bool SPopupWnd::Register(const wchar_t* className, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    // A class that already exists counts as success, but it keeps the procedure it was first
    // registered with.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SPopupWnd::Paint(HWND window, uint32_t face, uint32_t border,
                      const std::function<void(SCairoRenderTarget& rt, const RECT& all)>& draw) {
    KesPaintSurface surface;
    if (!KesBeginPaintSurface(window, &surface)) {
        return;
    }
    {
        // The target lets go of the surface before the paint ends.
        SCairoRenderTarget rt(surface.pixels, surface.width, surface.height, surface.stride);
        const RECT all{0, 0, surface.width, surface.height};
        rt.FillSolidRect(all, face);
        draw(rt, all);
        // Drawn last, so the content can't cover the border.
        rt.DrawRectangle(all, border, 1);
    }
    KesEndPaintSurface(window);
}

}  // namespace SOUI
