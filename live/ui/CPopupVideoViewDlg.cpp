#include "CPopupVideoViewDlg.h"
#include "LiveAccess.h"

#include <algorithm>
#include <cstdlib>

#include "CDeviceLogic.h"
#include "CUILogic.h"
#include "SControlCenter.h"
#include "SVideoRenderWnd.h"
#include "VideoUiAccess.h"

namespace {
const UINT_PTR kRepaintTimer = 1001;
// The border left around the video, and the title's height when the layout
// has none.
const int kBorder = 6;
const int kDefaultTitleHeight = 40;
}  // namespace

CPopupVideoViewDlg::CPopupVideoViewDlg() : SOUI::SHostWnd(L"LAYOUT:XML_POPUPVIDEOVIEWWND") {}

CPopupVideoViewDlg::~CPopupVideoViewDlg() {
    if (IsWindow()) {
        DestroyWindow();
    }
}

int CPopupVideoViewDlg::OnWndCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CPopupVideoViewDlg::OnInitDialog(HWND, LPARAM) {
    LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_MAXIMIZEBOX));
    m_bInited = 1;
    SetMsgHandled(FALSE);
    return 0;
}

LRESULT CPopupVideoViewDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam) {
    auto* info = reinterpret_cast<LPMINMAXINFO>(lParam);
    if (m_bInited != 0 && info != nullptr) {
        info->ptMinTrackSize.x = m_nMinWidth;
        info->ptMinTrackSize.y = m_nMinHeight;
        info->ptMaxTrackSize.x = m_nMaxWidth;
        info->ptMaxTrackSize.y = m_nMaxHeight;
    }
    return 0;
}

void CPopupVideoViewDlg::OnTimer(UINT_PTR id) {
    if (id == kRepaintTimer) {
        Invalidate();
        KillTimer(kRepaintTimer);
    } else {
        SetMsgHandled(FALSE);
    }
}

void CPopupVideoViewDlg::OnBtnClose() {
    // The tile takes its video back when the role logic says so.
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->OnNormalCommand(9, m_nUid, 0);
    }
}

void CPopupVideoViewDlg::PopupVideo(SOUI::SRealWnd* realWnd, int width, int height) {
    auto* render = realWnd != nullptr ? static_cast<SVideoRenderWnd*>(realWnd->GetData()) : nullptr;
    if (render == nullptr) {
        return;
    }
    SOUI::SWindow* view = FindChildByName(L"videoView");
    if (view == nullptr) {
        return;
    }
    if (m_pVideoPop != nullptr) {
        m_pVideoPop->DestroyWindow();
        m_pVideoPop = nullptr;
    }
    SOUI::SStringW pos = SOUI::SStringW::Fmt(L"%ddp,%ddp,-%ddp,-%ddp", 3, 3, 3, 3);
    SOUI::SStringW xml = SOUI::SStringW::Fmt(
        L"<realwnd name=\"videoPop\" pos=\"%s\" focusable=\"0\" wndclass=\"CRealWndDlg_LIVEVIDEO\" "
        L"data=\"0x%p\" />",
        pos.c_str(), static_cast<void*>(render));
    m_pVideoPop = SOUI::sobj_cast<SOUI::SRealWnd>(view->CreateChildren(xml.c_str()));
    _FitVideoSize(width, height);
    SetTimer(kRepaintTimer, 500);
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->PushOwnerWnd(m_hWnd);
    }
}

void CPopupVideoViewDlg::_FitVideoSize(int reqWidth, int reqHeight) {
    RECT capture = {0, 0, 0, 0};
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetDeviceLogic() != nullptr) {
        capture = center->GetDeviceLogic()->GetCaptureRect();
    }
    int captureWidth = capture.right - capture.left;
    int captureHeight = capture.bottom - capture.top;
    // A capture area not above the minimum keeps the former maximum.
    if (m_nMinWidth < captureWidth) {
        m_nMaxWidth = captureWidth;
    }
    if (m_nMinHeight < captureHeight) {
        m_nMaxHeight = captureHeight;
    }
    int w = std::max(reqWidth, m_nMinWidth);
    int h = std::max(reqHeight, m_nMinHeight);
    int titleHeight = kDefaultTitleHeight;
    if (SOUI::SWindow* title = FindChildByName(L"titleCap")) {
        titleHeight = title->GetWindowRect().Height();
    }
    int availWidth = m_nMaxWidth - kBorder;
    int availHeight = m_nMaxHeight - kBorder - titleHeight;
    double sx = (w > availWidth && availWidth > 0) ? static_cast<double>(w) / availWidth : 1.0;
    double sy = (h > availHeight && availHeight > 0) ? static_cast<double>(h) / availHeight : 1.0;
    double s = std::max(sx, sy);
    int width = 0;
    int height = 0;
    if (s > 1.0) {
        width = static_cast<int>(w / s) + kBorder;
        height = static_cast<int>(h / s) + titleHeight + kBorder;
    } else {
        width = w + kBorder;
        height = h + titleHeight + kBorder;
    }
    int left = std::abs((m_nMaxWidth - width) / 2 + static_cast<int>(capture.left));
    int top = std::abs((m_nMaxHeight - height) / 2 + static_cast<int>(capture.top));
    SetWindowPos(HWND_TOPMOST, left, top, width, height, SWP_SHOWWINDOW);
}

void CPopupVideoViewDlg::RestoreVideo(SOUI::SRealWnd* realWnd) {
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->RemoveOwnerWnd(m_hWnd);
    }
    auto* render = realWnd != nullptr ? static_cast<SVideoRenderWnd*>(realWnd->GetData()) : nullptr;
    if (render == nullptr) {
        return;
    }
    if (FindChildByName(L"videoView") == nullptr) {
        return;
    }
    if (m_pVideoPop != nullptr) {
        m_pVideoPop->DestroyWindow();
        m_pVideoPop = nullptr;
    }
    SOUI::CRect rc = realWnd->GetWindowRect();
    bool visible = ::IsWindowVisible(render->m_hWnd) != FALSE;
    if (visible) {
        ::ShowWindow(render->m_hWnd, SW_HIDE);
    }
    HWND host = realWnd->GetHostHwnd();
    ::SetParent(render->m_hWnd, host);
    ::SetWindowPos(render->m_hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (visible) {
        ::ShowWindow(render->m_hWnd, SW_SHOW);
    }
    ShowWindow(SW_HIDE);
}
