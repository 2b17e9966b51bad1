// What a tree of windows needs from the native window that hosts it.
#pragma once

#include <windows.h>

#include "SStringW.h"

namespace SOUI {

class EventArgs;
class SWindow;

struct ISwndContainer {
    // An event that no subscriber of its window handled (the event map).
    virtual BOOL OnFireEvent(EventArgs& evt) = 0;
    virtual HWND GetHostHwnd() = 0;
    // Scale percentage of the tree (100 = one dp is one pixel).
    virtual int GetScale() const = 0;
    // The control that holds the mouse (SWindow::SetCapture): every mouse
    // message of the host goes to it until it lets go. A container that
    // routes no mouse keeps none. Setting answers the previous holder.
    virtual SWindow* OnSetSwndCapture(SWindow* /*wnd*/) { return nullptr; }
    virtual BOOL OnReleaseSwndCapture(SWindow* /*wnd*/) { return FALSE; }
    virtual SWindow* GetSwndCapture() { return nullptr; }
    // The context in which the translator looks up the tree's texts.
    virtual SStringW GetTranslatorContext() const { return SStringW(); }
    virtual ~ISwndContainer() = default;
};

}  // namespace SOUI
