// The live window as the role logic sees it: its binder (the render side of
// the pair with the class control window), its handle for posted notices,
// the enabling of its content while a message box is up, and the few
// operations the role logic asks of it directly. Everything here runs on the
// user-interface thread; only the handle is posted to from other threads.
#pragma once

#include <windows.h>

#include "IBinderObj.h"
#include "LiveMessages.h"

namespace KESTRIN {

// The user lists that the role logic hands with binder events 2 (data) and
// 5 (arg) are std::vector<CAgoraUser*>*, valid for the call.
class ILiveWnd : public virtual IRenderWnd {
public:
    // The native window that receives the role logic's posted messages.
    virtual HWND GetHwnd() = 0;
    // Enables or disables the window's content (its pages, the exercise
    // window and the control window with it).
    virtual void Enable(bool enable) = 0;
    // Runs a page command in the slides page ("controlPage(arg)").
    virtual void ControlPage(const wchar_t* arg) = 0;
    // Runs a drawing in the whiteboard page ("paint(arg)").
    virtual void Paint(const wchar_t* arg) = 0;
    // The pages learn whether the own pen is on.
    virtual void UpdateShutPanel() = 0;
    // Shows or hides the exercise window (made on first use).
    virtual void ShowPracticeWnd(bool show, bool flag) = 0;
    // The screen point of a user's tile (left edge, vertical middle); out
    // stays as it is when the grid does not know the user.
    virtual void GetVideoTileScreenPos(int uid, POINT* out) = 0;
    virtual void ShowCommonTipGuide(bool show, const POINT& point, int kind, const wchar_t* text,
                                    int autoHide) = 0;
    // The window that owns message boxes: the exercise window while it is
    // up, else the control window, else the live window.
    virtual HWND GetOwnerHwnd() = 0;
    // The tip panel's texts (an "@string/" name is resolved by the panel) and
    // the optional buttons beside it (flags 2 practice, 4 application share).
    virtual void ShowViewTip(int kind, const wchar_t* text, const wchar_t* userName, int flags) = 0;
};

}  // namespace KESTRIN
