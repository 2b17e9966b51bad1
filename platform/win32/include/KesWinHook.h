// Thread mouse hooks, the cursor position and window animation.
// A WH_MOUSE hook of a thread is called, before the message is handed out,
// for every mouse message that GetMessageW, PeekMessageW or the loop step
// takes from that thread's queue, with the message's point in screen
// coordinates (code HC_ACTION, or HC_NOREMOVE when the message stays in the
// queue). A mouse message taken from a queue also moves the cursor to its
// point, as the real mouse would have. AnimateWindow has no animation here:
// it shows or hides the window at once.
#pragma once

#include "KesWinUser.h"

struct HHOOK__;
typedef HHOOK__* HHOOK;

typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_MOUSE 7
#define HC_ACTION 0
#define HC_NOREMOVE 3

// lParam of a WH_MOUSE hook call; wParam is the message number.
typedef struct tagMOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
} MOUSEHOOKSTRUCT, *LPMOUSEHOOKSTRUCT;

// Only WH_MOUSE, with threadId the thread whose messages are watched (0: the
// calling thread). Module handles are ignored. Null with
// ERROR_INVALID_PARAMETER for another kind or a null procedure.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
// Calls the next hook of the chain that is running (the one installed before
// the caller's); 0 at the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);

#define AW_HOR_POSITIVE 0x00000001
#define AW_HOR_NEGATIVE 0x00000002
#define AW_VER_POSITIVE 0x00000004
#define AW_VER_NEGATIVE 0x00000008
#define AW_CENTER 0x00000010
#define AW_HIDE 0x00010000
#define AW_ACTIVATE 0x00020000
#define AW_SLIDE 0x00040000
#define AW_BLEND 0x00080000

// Shows (AW_HIDE clear) or hides the window at once; the time is not waited.
// FALSE for a window that is not there, or that is already in the state
// asked for (as on Windows).
BOOL AnimateWindow(HWND window, DWORD time, DWORD flags);
