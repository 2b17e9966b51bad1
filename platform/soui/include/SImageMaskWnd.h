// A picture shown through a mask ("imagemask"): the layout names the picture
// ("skin") and the mask ("mask", a picture whose alpha cuts the shape, such
// as a round user photo). Headless, it keeps both names; the picture is the
// image window's.
#pragma once

#include "SImageWnd.h"

namespace SOUI {

class SImageMaskWnd : public SImageWnd {
    SOUI_CLASS_NAME(SImageMaskWnd, SImageWnd, L"imagemask")
public:
    SStringW GetMaskName() const { return GetAttribute(L"mask"); }
    void SetMask(const wchar_t* maskName) { SetAttribute(L"mask", maskName); }
};

}  // namespace SOUI
