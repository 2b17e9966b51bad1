// How a window looks on the display when no control draws itself: its
// attributes (colorBkgnd, colorBorder, colorText, alpha, margin, font,
// align), its skin by state, and the default look of its class (buttons,
// check and radio boxes, texts, edits, progress bars). A skin whose image is
// not among the resources draws a flat box in the window's colours, with one
// log line per skin, so the window still reads.
#pragma once

#include <string>

#include "IRenderTarget.h"
#include "SWindow.h"

namespace SOUI {

class SWindowPainter {
public:
    // What the host knows of the pointer and the keyboard.
    struct States {
        SWindow* hover = nullptr;
        SWindow* pushed = nullptr;
        SWindow* focus = nullptr;
    };

    // Paints the visible tree under `root` into `rt`, parents first, each
    // window clipped to its rectangle, only where it meets `rcDirty`.
    static void PaintTree(SWindow* root, IRenderTarget* rt, const RECT& rcDirty, const States& states);
    // A colour attribute: "#RRGGBB", "#RRGGBBAA", "RGB(r,g,b)", "RGBA(r,g,b,a)"
    // or "@color/name"; false when there is none or it does not parse.
    static bool ParseColor(const SStringW& text, uint32_t* argb);
    static SFontDesc ParseFont(const SStringW& text, int scale);
    // Whether the skin of this name has a picture among the resources (one
    // that draws, not a flat box).
    static bool HasSkinPicture(const SStringW& name);
    // The size of one state of the skin's picture (the states stand side by
    // side in it), in the picture's pixels; false when the skin has no
    // picture that draws.
    static bool GetSkinStateSize(const SStringW& name, CSize* size);
    // The kind of the skin of this name ("imglist", "gif", ...) and the bytes
    // of its picture among the resources; false when there is no such skin
    // or its picture is not among the resources.
    static bool ReadSkinSource(const SStringW& name, SStringW* kind, std::string* bytes);

private:
    static void _PaintWindow(SWindow* wnd, IRenderTarget* rt, const RECT& rcDirty, const States& states);
    static void _PaintLook(SWindow* wnd, IRenderTarget* rt, const States& states);
    static bool _DrawSkin(SWindow* wnd, IRenderTarget* rt, const CRect& rc, int state, BYTE alpha);
};

}  // namespace SOUI
