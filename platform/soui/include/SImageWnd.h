// A picture from a skin (attribute "skin").
#pragma once

#include "SWindow.h"

namespace SOUI {

class SImageWnd : public SWindow {
    SOUI_CLASS_NAME(SImageWnd, SWindow, L"img")
public:
    void SetSkin(const wchar_t* skinName) { SetAttribute(L"skin", skinName); }
    SStringW GetSkinName() const { return GetAttribute(L"skin"); }
};

}  // namespace SOUI
