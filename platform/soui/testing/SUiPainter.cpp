#include "SUiPainter.h"

namespace SOUI {

std::vector<uint8_t> SUiPainter::PaintToMemory(SWindow* root, int* pWidth, int* pHeight) {
    if (!root) {
        return {};
    }
    CRect rc = root->GetWindowRect();
    SMemRenderTarget rt(rc.right, rc.bottom);
    _Paint(root, &rt);
    if (pWidth) {
        *pWidth = rt.GetWidth();
    }
    if (pHeight) {
        *pHeight = rt.GetHeight();
    }
    return rt.GetPixels();
}

uint32_t SUiPainter::PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y) {
    const size_t i = (size_t(y) * width + x) * 4;
    if (i + 4 > pixels.size()) {
        return 0;
    }
    return (uint32_t(pixels[i]) << 24) | (uint32_t(pixels[i + 1]) << 16) | (uint32_t(pixels[i + 2]) << 8) |
           pixels[i + 3];
}

void SUiPainter::_Paint(SWindow* wnd, IRenderTarget* rt) {
    if (!wnd->IsVisible()) {
        return;
    }
    wnd->SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt), 0);
    for (int i = 0; i < wnd->GetChildrenCount(); ++i) {
        _Paint(wnd->GetChild(i), rt);
    }
}

}  // namespace SOUI
