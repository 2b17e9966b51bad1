// The tip of a host's controls: when the pointer rests on a control that has
// a tip ("tip" attribute, SetToolTipText), a small window with its text shows
// below the control after the delay, on the UI thread's own timer; moving to
// another control, leaving the host or pressing a button takes it away. One
// tip per UI thread, as the system's tooltip is.
#pragma once

#include <windows.h>

#include "SWindow.h"

namespace SOUI {

class SToolTipWnd {
public:
    // The window class of the tip window (tests find it by its class).
    static const wchar_t* ClassName();
    // How long the pointer rests before the tip shows.
    static const UINT kDelayMs = 500;

    // The pointer now rests on `wnd` of `host` (nullptr: on none of its
    // controls). Only the control's text and place are kept: the tip never
    // reaches back into a control that may be gone when its timer fires.
    static void Hover(HWND host, SWindow* wnd);
    // The host goes: its tip goes with it.
    static void HostGone(HWND host);

private:
    static void CALLBACK _OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    static LRESULT CALLBACK _WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void _Hide();
    static void _Show();
};

}  // namespace SOUI
