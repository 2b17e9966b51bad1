/*
 * Shows a control's tooltip after the pointer has rested on it for a while. Hover notes the
 * control, copies its text and screen rectangle and starts a timer; _OnTimer then calls _Show,
 * which creates or reuses a popup window. All state lives in t_tip, one per thread, so calls must
 * come from the thread that owns the host window. HostGone must be called when a host goes away,
 * to drop the window and the state.
 */
#include "SToolTipWnd.h"

#include <algorithm>

#include "SCairoRenderTarget.h"
#include "SPopupWnd.h"

namespace SOUI {

namespace {

const wchar_t kTipClass[] = L"KesToolTip";
// The system's tooltip colours.
constexpr uint32_t kTipFace = 0xFFFFFFE1;
constexpr uint32_t kTipBorder = 0xFF767676;
constexpr uint32_t kTipText = 0xFF000000;
constexpr int kFontSize = 12;
constexpr int kPadding = 4;

// What one UI thread's tip knows.
struct TipState {
    HWND host = nullptr;
    SWindow* target = nullptr;  // compared only, never followed
    SStringW text;
    RECT place = {0, 0, 0, 0};  // the control's rectangle on the screen
    UINT_PTR timer = 0;
    HWND window = nullptr;
};

// Per thread because timers and windows belong to the thread that made them.
thread_local TipState t_tip;

// The tip's size for its text, from the font's size: wide characters take a
// whole em, the others about half of one.
SIZE TipSize(const SStringW& text) {
    // "AB" takes 7 pixels a letter, 14 in all, giving a tip 22 wide and 24 high with padding. The
    // text width is capped at 600; longer text is cut with an ellipsis when painted.
    int width = 0;
    for (wchar_t ch : text) {
        width += ch >= 0x2E80 ? kFontSize : kFontSize * 7 / 12;
    }
    return SIZE{std::min(width, 600) + 2 * kPadding, kFontSize + 2 * kPadding + 4};
}

}  // namespace

const wchar_t* SToolTipWnd::ClassName() {
    return kTipClass;
}

void SToolTipWnd::Hover(HWND host, SWindow* wnd) {
    // Repeated calls for the same control must not restart the delay, or a moving pointer would
    // hold the tip back forever.
    if (host == t_tip.host && wnd == t_tip.target) {
        return;
    }
    _Hide();
    t_tip.host = host;
    t_tip.target = wnd;
    // The text is copied now, so the timer never needs the control, which may be gone by then.
    t_tip.text = wnd != nullptr ? wnd->GetToolTipText() : SStringW();
    if (wnd == nullptr || t_tip.text.empty() || host == nullptr) {
        return;
    }
    const CRect rc = wnd->GetWindowRect();
    POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    // The control's rectangle is in host client coordinates, but a popup is placed in screen
    // coordinates.
    ClientToScreen(host, &corners[0]);
    ClientToScreen(host, &corners[1]);
    t_tip.place = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    t_tip.timer = SetTimer(nullptr, 0, kDelayMs, &SToolTipWnd::_OnTimer);
}

void SToolTipWnd::HostGone(HWND host) {
    // The window may still belong to an earlier host after Hover moved on to another, so its owner
    // is checked as well.
    if (t_tip.host != host && (t_tip.window == nullptr || GetParent(t_tip.window) != host)) {
        return;
    }
    _Hide();
    if (t_tip.window != nullptr && IsWindow(t_tip.window)) {
        DestroyWindow(t_tip.window);
    }
    t_tip = TipState();
}

void SToolTipWnd::_Hide() {
    if (t_tip.timer != 0) {
        KillTimer(nullptr, t_tip.timer);
        t_tip.timer = 0;
    }
    // The window is hidden, not destroyed, so that _Show can use it again for the same host.
    if (t_tip.window != nullptr && IsWindow(t_tip.window)) {
        ShowWindow(t_tip.window, SW_HIDE);
    }
}

void CALLBACK SToolTipWnd::_OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // SetTimer repeats until killed, and the tip needs a single shot.
    KillTimer(nullptr, id);
    // A timer message already queued can arrive after KillTimer; its id no longer matches, so it
    // must not show the tip of another control.
    if (id != t_tip.timer) {
        return;
    }
    t_tip.timer = 0;
    _Show();
}

void SToolTipWnd::_Show() {
    // The class is registered once, on the first call; if that fails, no tip is shown.
    static const bool registered = SPopupWnd::Register(kTipClass, &SToolTipWnd::_WndProc);
    if (!registered || !IsWindow(t_tip.host) || t_tip.text.empty()) {
        return;
    }
    // A tip window belongs to the host it was made for; another host's needs its own.
    if (t_tip.window != nullptr && (!IsWindow(t_tip.window) || GetParent(t_tip.window) != t_tip.host)) {
        if (IsWindow(t_tip.window)) {
            DestroyWindow(t_tip.window);
        }
        // Covers a handle that was already dead, for which no DestroyWindow call was made.
        t_tip.window = nullptr;
    }
    const SIZE size = TipSize(t_tip.text);
    // Two pixels below the control, aligned with its left edge.
    const int x = t_tip.place.left, y = t_tip.place.bottom + 2;
    if (t_tip.window == nullptr) {
        t_tip.window =
            CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kTipClass, L"", WS_POPUP, x,
                            y, size.cx, size.cy, t_tip.host, nullptr, nullptr, nullptr);
        if (t_tip.window == nullptr) {
            return;
        }
    }
    SetWindowTextW(t_tip.window, t_tip.text.c_str());
    SetWindowPos(t_tip.window, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
    // A reused window of the same size and place would otherwise keep showing the old text.
    InvalidateRect(t_tip.window, nullptr, FALSE);
    ShowWindow(t_tip.window, SW_SHOWNOACTIVATE);
}

LRESULT CALLBACK SToolTipWnd::_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        SPopupWnd::Paint(window, kTipFace, kTipBorder, [window](SCairoRenderTarget& rt, const RECT& all) {
            // The text comes from the window itself, where _Show put it, so painting does not
            // depend on t_tip, which Hover may have changed meanwhile.
            const int length = GetWindowTextLengthW(window);
            // One extra character leaves room for the terminator, which the resize below removes
            // again.
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            GetWindowTextW(window, text.data(), length + 1);
            text.resize(static_cast<size_t>(length));
            SFontDesc font;
            font.size = kFontSize;
            const RECT area{kPadding, 0, all.right - kPadding, all.bottom};
            rt.DrawText(text.c_str(), area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, kTipText,
                        font);
        });
        return 0;
    }
    // Forgets the handle when the window is destroyed from outside, for instance along with its
    // owner. The comparison keeps the end of an older window from clearing a newer handle.
    if (message == WM_DESTROY && window == t_tip.window) {
        t_tip.window = nullptr;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace SOUI
