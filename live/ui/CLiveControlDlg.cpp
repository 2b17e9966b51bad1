#include "CLiveControlDlg.h"
#include "LiveAccess.h"

#include <algorithm>

#include "CLoginLogic.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "SLayoutSize.h"

namespace {

int Dp(float value, int scale) {
    return SOUI::SLayoutSize(value, SOUI::SLayoutSize::dp).toPixelSize(scale);
}

}  // namespace

CLiveControlDlg::CLiveControlDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LIVECONTROLWND") {}

int CLiveControlDlg::OnBinderEvent(int, intptr_t, void*) {
    return 0;
}

bool CLiveControlDlg::Bind(KESTRIN::IBinderObj* partner) {
    if (partner == nullptr) {
        return false;
    }
    if (GetBinderPartner() != nullptr) {
        return true;
    }
    KESTRIN::IBinderObj::Bind(partner);  // the live window binds back to this window
    auto* liveWnd = dynamic_cast<SOUI::SWindow*>(partner);
    auto* liveVideo = liveWnd != nullptr
                          ? dynamic_cast<KESTRIN::IBinderObj*>(liveWnd->FindChildByName(L"videoContainer"))
                          : nullptr;
    auto* ownVideo = dynamic_cast<KESTRIN::IBinderObj*>(FindChildByName(L"videoContainer"));
    if (ownVideo != nullptr) {
        ownVideo->Bind(liveVideo);
    } else {
        Loglane::ErrorLog("CLiveControlDlg::Bind no videoContainer");
    }
    return true;
}

int CLiveControlDlg::OnCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CLiveControlDlg::OnInitDialog(HWND, LPARAM) {
    if (SOUI::SWindow* start = FindChildByName(L"btn_classStart")) {
        start->SetVisible(FALSE, FALSE);
    }
    m_initialised = 1;
    return 0;
}

void CLiveControlDlg::UpdateClassStartButton(int videoColumnWidth) {
    SOUI::SWindow* start = FindChildByName(L"btn_classStart");
    if (start == nullptr) {
        return;
    }
    int scale = GetScale();
    // Centred in the area left of the video column, its top 30 dp above the
    // window's vertical centre (at 100 %).
    // A column width is never negative (the grid holds it to 0 for a window
    // too small for tiles); the halving stays in int, where it cannot wrap.
    int x = -Dp(210.f, scale) - std::max(videoColumnWidth, 0) / 2;
    int y = Dp(50.f, scale) + Dp(40.f, scale) - Dp(120.f, scale);
    SOUI::SStringW pos;
    pos.Format(L"|%d,|%d,@420dp,@120dp", x, y);
    start->SetAttribute(L"pos", pos);
    CLoginLogic* login = LiveSession();
    bool show = login != nullptr && login->GetIdentity() == 1 && !login->IsLessonStarted();
    start->SetVisible(show ? TRUE : FALSE, TRUE);
}

void CLiveControlDlg::OnClassStart() {
    Loglane::InfoLog("CLiveControlDlg::OnClassStart");
    CLoginLogic* login = LiveSession();
    if (login != nullptr && login->StartLesson()) {
        if (SOUI::SWindow* start = FindChildByName(L"btn_classStart")) {
            start->SetVisible(FALSE, TRUE);
        }
    }
}
