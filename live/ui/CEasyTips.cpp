#include "CEasyTips.h"

#include "LiveLayoutSize.h"
#include "SLayoutSize.h"

namespace {
const UINT_PTR kHideTimer = 101;
const UINT kHideMs = 5000;
}  // namespace

CEasyTips::CEasyTips() : SOUI::SHostWnd(L"LAYOUT:XML_OBSSTARTSUCTIP") {}

int CEasyTips::OnCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CEasyTips::OnInitDialog(HWND, LPARAM) {
    return 0;
}

void CEasyTips::ShowBelow(int left, int /*top*/, int right, int bottom) {
    if (m_firstShow == 0) {
        return;
    }
    RECT rc = {};
    GetWindowRect(&rc);
    int width = rc.right - rc.left;
    // The note's arrow, at 110/176 of its width, points at the anchor's centre.
    int x = KESTRIN::ClampToInt((static_cast<int64_t>(left) + right) / 2 - width * 110 / 176);
    // The anchor's bottom is in pixels already; only the 5 dp gap scales.
    int y = KESTRIN::ClampToInt(static_cast<int64_t>(bottom) -
                                SOUI::SLayoutSize(5.f, SOUI::SLayoutSize::dp).toPixelSize(GetScale()));
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ShowWindow(SW_SHOW);
    SetTimer(kHideTimer, kHideMs);
    m_firstShow = 0;
}

void CEasyTips::OnClose() {
    ShowWindow(SW_HIDE);
}

void CEasyTips::OnTimer(UINT_PTR idEvent) {
    if (idEvent == kHideTimer) {
        if (::IsWindowVisible(m_hWnd)) {
            ShowWindow(SW_HIDE);
        }
        KillTimer(kHideTimer);
        return;
    }
    SetMsgHandled(FALSE);
}
