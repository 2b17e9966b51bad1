// The live window's pages, display types and binder events, and the
// operations the role logic calls on it.
#include "CLiveDlg.h"

#include "CUILogic.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "UsAnimationInfo.h"

int CLiveDlg::OnBinderEvent(int type, intptr_t arg, void* data) {
    switch (type) {
        case 0:
            // The pages come with the page container; the role logic keeps
            // the display type meanwhile.
            if (SControlCenter* center = SControlCenter::GetInstance()) {
                if (CUILogic* logic = center->GetUILogic()) {
                    logic->SetDisplayType(static_cast<int>(arg));
                }
            }
            break;
        case 9:
        case 10:
        case 11:
            // The animations come with the rewards windows; the records are
            // freed in any case.
            delete static_cast<UsAnimationInfo*>(data);
            break;
        case 12:
            delete static_cast<UsBlocksInfo*>(data);
            break;
        default:
            break;
    }
    return 0;
}

void CLiveDlg::Enable(bool enable) {
    if (m_hWnd != nullptr && (::IsWindowEnabled(m_hWnd) != FALSE) != enable) {
        ::EnableWindow(m_hWnd, enable ? TRUE : FALSE);
    }
}

void CLiveDlg::ControlPage(const wchar_t* arg) {
    Loglane::InfoLog("CLiveDlg::ControlPage(%s)", UnicodeToUtf8(arg != nullptr ? arg : L"").c_str());
}

void CLiveDlg::Paint(const wchar_t* arg) {
    Loglane::InfoLog("CLiveDlg::Paint(%s)", UnicodeToUtf8(arg != nullptr ? arg : L"").c_str());
}

void CLiveDlg::UpdateShutPanel() {}

void CLiveDlg::ShowPracticeWnd(bool /*show*/, bool /*flag*/) {}

void CLiveDlg::GetVideoTileScreenPos(int /*uid*/, POINT* /*out*/) {}

void CLiveDlg::ShowCommonTipGuide(bool /*show*/, const POINT& /*point*/, int /*kind*/, const wchar_t* /*text*/,
                                  int /*autoHide*/) {}

void CLiveDlg::ShowViewTip(int /*kind*/, const wchar_t* /*text*/, const wchar_t* /*userName*/, int flags) {
    SOUI::SWindow* practice = FindChildByName(L"btn_practice");
    SOUI::SWindow* shareApp = FindChildByName(L"btn_shareApp");
    SOUI::SWindow* separator = FindChildByName(L"btnSeprate");
    if (practice != nullptr) {
        practice->SetVisible((flags & 2) != 0);
    }
    if (shareApp != nullptr) {
        shareApp->SetVisible((flags & 4) != 0);
    }
    if (separator != nullptr) {
        separator->SetVisible((flags & 6) != 0);
    }
}

void CLiveDlg::OnBtnPractice() {
    SControlCenter* center = SControlCenter::GetInstance();
    if (CUILogic* logic = center != nullptr ? center->GetUILogic() : nullptr) {
        logic->OnNormalCommand(8, 0, 0);
    }
}

void CLiveDlg::EnterClassView() {
    ShowWindowAll(SW_SHOW);
    ShowLiveStatus(false, false, L"", true, nullptr);
}

void CLiveDlg::BuildPluginContainer() {}

void CLiveDlg::BuildBuiltinPages() {}

void CLiveDlg::SetDisplayType(int type) {
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        if (CUILogic* logic = center->GetUILogic()) {
            logic->SetDisplayType(type);
        }
    }
}
