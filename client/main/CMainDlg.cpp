#include "CMainDlg.h"

#include "CUILogic.h"
#include "Loglane.h"
#include "SControlCenter.h"

namespace {

CUILogic* UILogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetUILogic() : nullptr;
}

}  // namespace

CMainDlg::CMainDlg() : SOUI::SHostWnd(L"LAYOUT:XML_MAINWND") {
    if (CUILogic* logic = UILogic()) {
        logic->SetMainWnd(this);
    }
}

CMainDlg::~CMainDlg() {
    if (CUILogic* logic = UILogic()) {
        if (logic->GetMainWnd() == this) {
            logic->SetMainWnd(nullptr);
        }
    }
}

BOOL CMainDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    Loglane::InfoLog("CMainDlg::OnInitDialog");
    return TRUE;
}

void CMainDlg::OnClose() {
    DestroyWindow();
}

void CMainDlg::OnDestroy() {
    PostQuitMessage(m_logoutFlag);
    SetMsgHandled(FALSE);
}
