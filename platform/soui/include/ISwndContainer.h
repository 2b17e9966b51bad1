// What a tree of windows needs from the native window that hosts it.
#pragma once

#include <windows.h>

namespace SOUI {

class EventArgs;

struct ISwndContainer {
    // An event that no subscriber of its window handled (the event map).
    virtual BOOL OnFireEvent(EventArgs& evt) = 0;
    virtual HWND GetHostHwnd() = 0;
    // Scale percentage of the tree (100 = one dp is one pixel).
    virtual int GetScale() const = 0;
    virtual ~ISwndContainer() = default;
};

}  // namespace SOUI
