#include "CDeviceCoverDlg.h"

CDeviceCoverDlg::CDeviceCoverDlg() : SOUI::SHostWnd(L"LAYOUT:XML_DEVICE_CHECK_COVER") {}

CDeviceCoverDlg::~CDeviceCoverDlg() = default;

void CDeviceCoverDlg::_SetChildVisible(const wchar_t* name, bool visible) {
    if (SOUI::SWindow* child = FindChildByName(name)) {
        child->SetVisible(visible ? TRUE : FALSE, TRUE);
    }
}

void CDeviceCoverDlg::ShowTip(int kind) {
    _SetChildVisible(L"devicePopout", kind > 0);
    _SetChildVisible(L"deviceTipWnd", kind == 2);
    _SetChildVisible(L"selectWnd", kind == 1);
    if (kind > 0 && IsWindow()) {
        ::SetForegroundWindow(m_hWnd);
    }
}

void CDeviceCoverDlg::OnBtnTestContinue() {
    ShowTip(0);
}

void CDeviceCoverDlg::OnBtnTestBreak() {
    if (m_hOwner != nullptr) {
        ::SendMessageW(m_hOwner, WM_CLOSE, 0, 0);
    }
    DestroyWindow();
}
