#include "CCommonTipGuideDlg.h"

#include "LiveLayoutSize.h"

namespace {
const UINT_PTR kAutoHideTimer = 1001;
const UINT kAutoHideMs = 5000;
}  // namespace

CCommonTipGuideDlg::CCommonTipGuideDlg() : SOUI::SHostWnd(L"LAYOUT:XML_COMMONTIPGUIDEWND") {}

int CCommonTipGuideDlg::OnCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CCommonTipGuideDlg::OnInitDialog(HWND, LPARAM) {
    m_tipText = FindChildByName(L"tipText");
    m_initialised = 1;
    SetMsgHandled(FALSE);
    return 0;
}

void CCommonTipGuideDlg::ShowAt(POINT point, int kind, const wchar_t* text, bool autoHide) {
    RECT rc = {};
    GetWindowRect(&rc);
    if (m_tipText != nullptr) {
        m_tipText->SetWindowText(text);
    }
    int x = kind == 2 ? KESTRIN::ClampToInt(static_cast<int64_t>(point.x) - (rc.right - rc.left)) : point.x;
    SetWindowPos(::GetParent(m_hWnd), x, point.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    if (autoHide) {
        SetTimer(kAutoHideTimer, kAutoHideMs);
    }
}

void CCommonTipGuideDlg::Hide() {
    ShowWindow(SW_HIDE);
}

void CCommonTipGuideDlg::OnTimer(UINT_PTR idEvent) {
    if (idEvent == kAutoHideTimer) {
        ShowWindow(SW_HIDE);
        KillTimer(kAutoHideTimer);
    }
    SetMsgHandled(FALSE);
}
