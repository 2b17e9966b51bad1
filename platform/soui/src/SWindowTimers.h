// Timers of headless windows: each is a thread timer of the UI thread whose
// WM_TIMER is handed to its window with the window's own id. A window's
// timers go with it.
#pragma once

#include <windows.h>

namespace SOUI {

class SWindow;

class SWindowTimers {
public:
    // Sets (or resets) the window's timer `id`; FALSE when no timer was made.
    static BOOL Set(SWindow* pWnd, char id, UINT uElapse);
    static void Kill(SWindow* pWnd, char id);
    static void KillAll(SWindow* pWnd);
    // A gauge of the timers alive (for diagnostics and the testing target):
    // the observer is told the number when installed and after every change,
    // under the timers' lock, so it must not call back into the timers.
    // nullptr removes it.
    typedef void (*AliveObserver)(int alive);
    static void SetAliveObserver(AliveObserver observer);

private:
    static void _ReportAlive();
    static void CALLBACK _OnTimer(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);
};

}  // namespace SOUI
