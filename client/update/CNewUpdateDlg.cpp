#include "CNewUpdateDlg.h"

#include <string>

#include "CDataCenter.h"
#include "SApplication.h"
#include "SControlCenter.h"

CNewUpdateDlg::CNewUpdateDlg() : SOUI::SHostDialog(L"LAYOUT:XML_NEWUPDATE") {}

CNewUpdateDlg::~CNewUpdateDlg() = default;

BOOL CNewUpdateDlg::OnInitDialog(HWND /*hFocus*/, LPARAM /*lParam*/) {
    SOUI::SWindow* text = FindChildByName(L"textVersion");
    if (text == nullptr) {
        return TRUE;
    }
    std::wstring version;
    if (SControlCenter* center = SControlCenter::GetInstance()) {
        version = center->GetDataCenter()->GetVersionCheck().version;
    }
    // The format comes from the translations: its one "%s" takes the
    // version; it is never handed to printf, so no other directive in a
    // translated text can read past the arguments.
    std::wstring format = SOUI::SApplication::ResolveText(L"@string/newupdate_verdes_format").c_str();
    size_t at = format.find(L"%s");
    if (at != std::wstring::npos) {
        format.replace(at, 2, version);
    }
    text->SetWindowText(format.c_str());
    return TRUE;
}

void CNewUpdateDlg::OnBtnUpdateNow() {
    EndDialog(1);
}

void CNewUpdateDlg::OnBtnUpdateLater() {
    EndDialog(2);
}
