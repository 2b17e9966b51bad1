#include "CLoginDlg.h"

#include "CUILogic.h"
#include "Loglane.h"
#include "SControlCenter.h"

namespace {

CUILogic* UILogic() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetUILogic() : nullptr;
}

}  // namespace

CLoginDlg::CLoginDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LOGIN") {
    if (CUILogic* logic = UILogic()) {
        logic->SetLoginWnd(this);
    }
}

CLoginDlg::~CLoginDlg() {
    if (CUILogic* logic = UILogic()) {
        if (logic->GetLoginWnd() == this) {
            logic->SetLoginWnd(nullptr);
        }
    }
}

BOOL CLoginDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    Loglane::InfoLog("CLoginDlg::OnInitDialog");
    return TRUE;
}

void CLoginDlg::OnClose() {
    Loglane::InfoLog("CLoginDlg::OnClose(result %d)", m_loginResult);
    DestroyWindow();
}

void CLoginDlg::OnDestroy() {
    // The window loop reads the result after its message loop has ended.
    PostQuitMessage(m_loginResult);
    SetMsgHandled(FALSE);
}
