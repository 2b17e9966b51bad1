// The cursor, the window under a point and TrackMouseEvent's hover and leave
// notices. The hover waits on a timer of the tracked window (clock time), so
// that it arrives through that window's own message loop.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "CWindowTable.h"
#include "MouseTrackingControl.h"

namespace {

// Timer id of the hover wait on a tracked window; its procedure runs instead
// of the window's, so the window never sees the timer.
const UINT_PTR kHoverTimerId = 0x4B5E0001u;
const DWORD kDefaultHoverMs = 400;

// What a window has asked to be told. hoverMs is kept so that SetCursorPos can restart the hover
// wait with the same delay.
struct Tracking {
    bool hover = false;
    bool leave = false;
    DWORD hoverMs = kDefaultHoverMs;
};

// Guards the cursor point and the tracked windows. It is not recursive, and Cursor() takes it, so
// Cursor() must not be called with it held.
std::mutex g_trackLock;
POINT g_cursorPoint = {0, 0};
std::map<HWND, Tracking> g_tracked;
std::atomic<bool> g_fails{false};

// The right and bottom edges lie outside: in a rectangle from 0 to 100, 99 is a hit and 100 is
// not.
bool Contains(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// Whether a screen point falls in the window (a child's rectangle is kept
// relative to its parent, so the point is taken into the window's own).
bool Over(HWND window, POINT pt) {
    RECT client{};
    return ScreenToClient(window, &pt) && GetClientRect(window, &client) && Contains(client, pt);
}

HWND DeepestChildAt(HWND parent, POINT pt) {
    auto children = KesWin32::CWindowTable::Instance().Dependents(parent);
    // Goes from the last to the first, so where siblings overlap the later one wins. The first hit
    // is final: the search goes down into it and never returns to its siblings. With no hit the
    // parent itself is the answer.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto& child = *it;
        // Dependents can include windows that are not children; these are skipped along with
        // hidden ones.
        if (!child->IsChild() || !IsWindowVisible(child->handle)) {
            continue;
        }
        if (Over(child->handle, pt)) {
            return DeepestChildAt(child->handle, pt);
        }
    }
    return parent;
}

LPARAM ClientPoint(HWND window, POINT pt) {
    ScreenToClient(window, &pt);
    // Negative coordinates survive as 16-bit values: -3 is packed as 0xFFFD, and a reader has to
    // sign-extend it, as RunMouseHooks does.
    return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

POINT Cursor() {
    std::lock_guard<std::mutex> guard(g_trackLock);
    return g_cursorPoint;
}

void CALLBACK HoverTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    // A Win32 timer repeats until it is killed, while a hover is reported once per request.
    KillTimer(window, id);
    POINT pt = Cursor();
    bool fire = false;
    {
        std::lock_guard<std::mutex> guard(g_trackLock);
        auto it = g_tracked.find(window);
        // The timer may fire after its request was cancelled or the cursor left. The entry is then
        // gone or its hover flag cleared, and nothing is posted.
        if (it != g_tracked.end() && it->second.hover) {
            it->second.hover = false;
            fire = true;
            // An entry that still waits for a leave has to stay, or SetCursorPos would not report
            // it.
            if (!it->second.leave) {
                g_tracked.erase(it);
            }
        }
    }
    // Runs after the lock is released. The request is used up even if another window is under the
    // cursor by now.
    if (fire && WindowFromPoint(pt) == window) {
        PostMessageW(window, WM_MOUSEHOVER, 0, ClientPoint(window, pt));
    }
}

}  // namespace

namespace KesWin32 {

void SetMouseTrackingFails(bool fails) {
    g_fails = fails;
}

void SetTrackMouseExported(bool fromUser32, bool fromComctl32) {
    // Both export names lead to the same function; a null address is registered for a side that is
    // to lack it.
    RegisterBuiltinExport(L"user32.dll", "TrackMouseEvent",
                          fromUser32 ? reinterpret_cast<FARPROC>(&TrackMouseEvent) : nullptr);
    RegisterBuiltinExport(L"comctl32.dll", "_TrackMouseEvent",
                          fromComctl32 ? reinterpret_cast<FARPROC>(&TrackMouseEvent) : nullptr);
}

void MoveCursorQuietly(POINT point) {
    std::lock_guard<std::mutex> guard(g_trackLock);
    g_cursorPoint = point;
}

}  // namespace KesWin32

HWND WindowFromPoint(POINT point) {
    auto tops = KesWin32::CWindowTable::Instance().TopLevel();
    // Brings topmost windows to the front and keeps the order within each group: A, B(top), C,
    // D(top) becomes B, D, A, C. A plain partition could shuffle windows of the same group.
    std::stable_partition(tops.begin(), tops.end(), [](const std::shared_ptr<KesWin32::CWin32Window>& w) {
        return (w->exStyle & WS_EX_TOPMOST) != 0;
    });
    for (const auto& top : tops) {
        if (!IsWindowVisible(top->handle)) {
            continue;
        }
        if (Over(top->handle, point)) {
            return DeepestChildAt(top->handle, point);
        }
    }
    return nullptr;
}

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = Cursor();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    POINT pt = {x, y};
    {
        std::lock_guard<std::mutex> guard(g_trackLock);
        g_cursorPoint = pt;
    }
    // Yields the deepest child, so moving from a tracked parent onto its child counts as leaving
    // the parent.
    HWND under = WindowFromPoint(pt);
    // Tracked windows that the cursor left hear of it once; a resting
    // cursor's hover wait starts again on every move inside its window.
    std::vector<HWND> left;
    // Leaves and restarts are only collected under the lock; the timers and posts follow once it
    // is released.
    std::vector<std::pair<HWND, DWORD>> rearm;
    {
        std::lock_guard<std::mutex> guard(g_trackLock);
        for (auto it = g_tracked.begin(); it != g_tracked.end();) {
            if (it->first != under) {
                if (it->second.leave) {
                    left.push_back(it->first);
                }
                // A window the cursor left loses its whole entry, a hover request included. If it
                // had asked for hover only, its timer is not killed below; HoverTimerProc finds no
                // entry and posts nothing.
                it = g_tracked.erase(it);
                continue;
            }
            if (it->second.hover) {
                rearm.emplace_back(it->first, it->second.hoverMs);
            }
            ++it;
        }
    }
    for (HWND window : left) {
        KillTimer(window, kHoverTimerId);
        PostMessageW(window, WM_MOUSELEAVE, 0, 0);
    }
    for (const auto& entry : rearm) {
        // Setting a timer with the same window and id replaces the running one, so the full delay
        // starts over.
        SetTimer(entry.first, kHoverTimerId, entry.second, &HoverTimerProc);
    }
    if (under != nullptr) {
        PostMessageW(under, WM_MOUSEMOVE, 0, ClientPoint(under, pt));
    }
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT eventTrack) {
    if (eventTrack == nullptr || eventTrack->cbSize != sizeof(TRACKMOUSEEVENT) || g_fails) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HWND window = eventTrack->hwndTrack;
    // A query comes before the window check: for a window that is not tracked it succeeds and
    // reports no flags.
    if ((eventTrack->dwFlags & TME_QUERY) != 0) {
        std::lock_guard<std::mutex> guard(g_trackLock);
        auto it = g_tracked.find(eventTrack->hwndTrack);
        eventTrack->dwFlags = 0;
        if (it != g_tracked.end()) {
            eventTrack->dwFlags = (it->second.hover ? TME_HOVER : 0) | (it->second.leave ? TME_LEAVE : 0);
        }
        return TRUE;
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wantHover = (eventTrack->dwFlags & TME_HOVER) != 0;
    bool wantLeave = (eventTrack->dwFlags & TME_LEAVE) != 0;
    // Clears only the kinds named in the flags: cancelling the hover leaves a pending leave in
    // place. The entry goes once neither is left.
    if ((eventTrack->dwFlags & TME_CANCEL) != 0) {
        std::lock_guard<std::mutex> guard(g_trackLock);
        auto it = g_tracked.find(window);
        if (it != g_tracked.end()) {
            if (wantHover)
                it->second.hover = false;
            if (wantLeave)
                it->second.leave = false;
            if (!it->second.hover && !it->second.leave)
                g_tracked.erase(it);
        }
        if (wantHover)
            KillTimer(window, kHoverTimerId);
        return TRUE;
    }
    POINT pt = Cursor();
    // A hover request is dropped here without an error, and existing tracking of the window is
    // left as it was.
    if (WindowFromPoint(pt) != window) {
        // Not under the cursor: only the leave applies, and it is due now.
        if (wantLeave) {
            PostMessageW(window, WM_MOUSELEAVE, 0, 0);
        }
        return TRUE;
    }
    DWORD hoverMs = eventTrack->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : eventTrack->dwHoverTime;
    {
        std::lock_guard<std::mutex> guard(g_trackLock);
        // Adds to what is already requested: asking for hover after leave keeps both. A new window
        // starts from an empty entry.
        Tracking& tracking = g_tracked[window];
        tracking.hover = tracking.hover || wantHover;
        tracking.leave = tracking.leave || wantLeave;
        tracking.hoverMs = hoverMs;
    }
    if (wantHover) {
        // Started after the lock is released. Asking again while a hover is pending restarts the
        // wait.
        SetTimer(window, kHoverTimerId, hoverMs, &HoverTimerProc);
    }
    return TRUE;
}
