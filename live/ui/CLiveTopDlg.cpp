#include "CLiveTopDlg.h"
#include "LiveAccess.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "CUILogic.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "SLayoutSize.h"

CLiveTopDlg* CLiveTopDlg::s_instance = nullptr;
HHOOK CLiveTopDlg::s_hook = nullptr;

namespace {

const UINT_PTR kTopHideTimer = 1;
const UINT_PTR kShowTimer = 2;
const UINT kTickMs = 30;
const int kHideAfter = 50;
const DWORD kSlideOut = AW_HIDE | AW_SLIDE | AW_VER_NEGATIVE;
const DWORD kSlideIn = AW_SLIDE | AW_VER_POSITIVE;

bool InRect(const RECT& rc, POINT point) {
    return point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom;
}

}  // namespace

CLiveTopDlg::CLiveTopDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LIVETOPCONTROL") {
    s_instance = this;
    if (s_hook == nullptr) {
        s_hook = SetWindowsHookExW(WH_MOUSE, _MouseProc, nullptr, GetCurrentThreadId());
    }
}

CLiveTopDlg::~CLiveTopDlg() {
    if (s_hook != nullptr) {
        UnhookWindowsHookEx(s_hook);
        s_hook = nullptr;
    }
    if (s_instance == this) {
        s_instance = nullptr;
    }
    DestroyWindow();
}

LRESULT CALLBACK CLiveTopDlg::_MouseProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && code != HC_NOREMOVE && wParam == WM_MOUSEMOVE && s_instance != nullptr && lParam != 0) {
        s_instance->_OnMouseMove(reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam)->pt);
    }
    return CallNextHookEx(s_hook, code, wParam, lParam);
}

void CLiveTopDlg::_OnMouseMove(POINT point) {
    if (InRect(m_barRect, point)) {
        if (m_hideCounter < 0) {
            m_hideCounter = 0;
            SetTimer(kShowTimer, kTickMs);
        }
    } else if (m_hideCounter == 0) {
        m_hideCounter = 1;
        SetTimer(kTopHideTimer, kTickMs);
    }
}

void CLiveTopDlg::OnTimer(UINT_PTR idEvent) {
    switch (idEvent & 0xFF) {
        case kTopHideTimer: {
            POINT cursor = {};
            GetCursorPos(&cursor);
            if (InRect(m_barRect, cursor)) {
                return;  // the mouse is back: the count pauses
            }
            if (m_hideCounter < 0) {
                KillTimer(kTopHideTimer);
                return;
            }
            if (++m_hideCounter >= kHideAfter) {
                m_hideCounter = -1;
                KillTimer(kTopHideTimer);
                ::SetFocus(m_parent);
                AnimateWindow(m_hWnd, 100, kSlideOut);
                ::SetFocus(m_parent);
            }
            return;
        }
        case kShowTimer:
            KillTimer(kShowTimer);
            AnimateWindow(m_hWnd, 100, kSlideIn);
            return;
        default:
            SetMsgHandled(FALSE);
    }
}

int CLiveTopDlg::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
    m_parent = lpCreateStruct != nullptr ? lpCreateStruct->hwndParent : nullptr;
    SetMsgHandled(FALSE);
    return 0;
}

void CLiveTopDlg::_AddButton(const wchar_t* name, int id) {
    if (SOUI::SWindow* button = FindChildByName(name)) {
        AddButton(id, button, 0);
    } else {
        Loglane::ErrorLog("CLiveTopDlg: no %s", SOUI::S_CW2A(name).c_str());
    }
}

BOOL CLiveTopDlg::OnInitDialog(HWND, LPARAM) {
    if (SOUI::SWindow* panel = FindChildByName(L"panelTop")) {
        auto handled = [](SOUI::EventArgs*) -> bool { return true; };
        panel->subscribeEvent(SOUI::EVT_MOUSE_HOVER, handled);
        panel->subscribeEvent(SOUI::EVT_MOUSE_LEAVE, handled);
    }
    _AddButton(L"btn_top_ppt", 0);
    _AddButton(L"btn_top_whiteboard", 1);
    _AddButton(L"btn_top_share", 3);
    _AddButton(L"btn_top_codeSelf", 2);
    m_initialised = 1;
    GetWindowRect(&m_barRect);
    return 0;
}

void CLiveTopDlg::OnSize(UINT, SOUI::CSize) {
    if (m_initialised != 0) {
        GetWindowRect(&m_barRect);
    }
    SetMsgHandled(FALSE);
}

void CLiveTopDlg::FollowLiveWindow(HWND, int x, int y, int cx, int, UINT flags) {
    int scale = GetScale();
    int w = SOUI::SLayoutSize(420.f, SOUI::SLayoutSize::dp).toPixelSize(scale);
    int h = SOUI::SLayoutSize(70.f, SOUI::SLayoutSize::dp).toPixelSize(scale);
    // Centred on the live window wherever it stands on the screen, worked
    // out wide: the live window may have been placed at the int limits.
    const int64_t left = static_cast<int64_t>(x) + (static_cast<int64_t>(cx) - w) / 2;
    SetWindowPos(HWND_TOPMOST,
                 static_cast<int>(std::clamp<int64_t>(left, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max())),
                 y, w, h, flags);
    if (m_initialised != 0) {
        GetWindowRect(&m_barRect);  // a move keeps the size, so no WM_SIZE may follow
    }
}

void CLiveTopDlg::OnCtrlSelected(int id) {
    CUILogic* role = LiveRoleLogic();
    ShowItem(id == 2 && role != nullptr && role->IsSharingScreen() != 0 ? 3 : id);
}

void CLiveTopDlg::_Clicked(const wchar_t* name, int command, int a, int b) {
    SOUI::SWindow* button = FindChildByName(name);
    if (button == nullptr || button->IsChecked()) {
        return;  // the page on show: nothing to start
    }
    if (CUILogic* role = LiveRoleLogic()) {
        role->OnMutexCommand(command, a, b);
    }
}

void CLiveTopDlg::OnPpt() {
    _Clicked(L"btn_top_ppt", 1, 1, 1);
}

void CLiveTopDlg::OnWhiteboard() {
    _Clicked(L"btn_top_whiteboard", 2, 1, 1);
}

void CLiveTopDlg::OnCodeSelf() {
    _Clicked(L"btn_top_codeSelf", 3, 1, 0);
}

void CLiveTopDlg::OnShare() {
    _Clicked(L"btn_top_share", 4, 1, 0);
}
