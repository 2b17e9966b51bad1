#include "SUiPainter.h"

#include "SWindowPainter.h"

namespace SOUI {

namespace {

// Draws nothing; keeps the texts it is asked to draw.
class STextRecordingTarget : public IRenderTarget {
public:
    void DrawText(const wchar_t* text, const RECT& /*rc*/, UINT /*format*/, uint32_t /*argb*/,
                  const SFontDesc& /*font*/) override {
        texts.push_back(text != nullptr ? text : L"");
    }
    void DrawBitmapEx(const RECT& /*rcDst*/, const uint8_t* /*rgba*/, int /*width*/, int /*height*/,
                      BYTE /*byAlpha*/, bool /*bHighQuality*/) override {}
    std::vector<SStringW> texts;
};

}  // namespace

std::vector<SStringW> SUiPainter::PaintedTexts(SWindow* root) {
    // The look the display draws (texts, hints, captions), over the whole
    // tree, with nothing hovered, pushed or focused.
    STextRecordingTarget rt;
    if (root) {
        SWindowPainter::PaintTree(root, &rt, root->GetWindowRect(), SWindowPainter::States());
    }
    return rt.texts;
}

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
