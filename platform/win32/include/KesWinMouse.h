// The mouse as windows see it: the cursor position, the window under a point
// and hover and leave tracking. Nothing moves a real mouse on this platform:
// SetCursorPos is the pointing device (tests move it), and each move sends
// WM_MOUSEMOVE to the window under the new position, as the system would.
#pragma once

#include "KesWinDef.h"
#include "KesWinUser.h"

#ifndef WM_MOUSEHOVER
#define WM_MOUSEHOVER 0x02A1
#endif
#ifndef WM_MOUSELEAVE
#define WM_MOUSELEAVE 0x02A3
#endif

#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu

typedef struct tagTRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

// Arms (or with TME_CANCEL disarms) hover and leave notices for a window of
// the calling thread: WM_MOUSEHOVER once the cursor has rested in it for the
// hover time (clock time; HOVER_DEFAULT is 400 ms), WM_MOUSELEAVE once it has
// left. Each notice ends its part of the tracking. A leave is posted at once
// when the cursor is not over the window. The same function is exported by
// name from "user32.dll" ("TrackMouseEvent") and "comctl32.dll"
// ("_TrackMouseEvent").
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT eventTrack);

// Moves the cursor (screen coordinates) and sends WM_MOUSEMOVE (client
// coordinates in lParam) to the window under it, on that window's thread.
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(LPPOINT point);
// The deepest visible window of this process under a screen point: the
// top-level windows the most recent first (topmost ones before the others),
// then their children the last placed first.
HWND WindowFromPoint(POINT point);
