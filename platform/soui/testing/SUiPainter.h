// Tests: paints a tree of headless windows into memory (WM_PAINT with a
// memory render target, parents before children, hidden windows skipped) and
// returns the picture.
#pragma once

#include <vector>

#include "IRenderTarget.h"
#include "SWindow.h"

namespace SOUI {

class SUiPainter {
public:
    // RGBA8 of the root's window rectangle (host client coordinates from 0,0).
    static std::vector<uint8_t> PaintToMemory(SWindow* root, int* pWidth = nullptr, int* pHeight = nullptr);
    // Every text the tree's painting draws (hidden windows skipped), in
    // painting order: what a person can read on it.
    static std::vector<SStringW> PaintedTexts(SWindow* root);
    // The pixel at (x, y) of a picture of the given width, as 0xRRGGBBAA.
    static uint32_t PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y);

private:
    static void _Paint(SWindow* wnd, IRenderTarget* rt);
};

}  // namespace SOUI
