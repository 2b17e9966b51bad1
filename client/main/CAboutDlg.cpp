/*
 * Fills the about box from the session data and the login role when it opens. Missing objects are
 * tolerated: without a data center the version is empty and no update counts as pending, and
 * without login logic the texts for non-teachers are used.
 */
#include "CAboutDlg.h"

#include <cwchar>

#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "SApplication.h"
#include "SControlCenter.h"

CAboutDlg::CAboutDlg() : SOUI::SHostDialog(L"LAYOUT:XML_ABOUT") {}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    SControlCenter* center = SControlCenter::GetInstance();
    CDataCenter* data = center != nullptr ? center->GetDataCenter() : nullptr;
    if (SOUI::SWindow* version = FindChildByName2<SOUI::SWindow>(L"textVersion")) {
        std::wstring format = SOUI::SApplication::ResolveText(L"@string/about_ver_format").c_str();
        std::wstring number = data != nullptr ? data->GetFileVersion() : L"";
        // The format takes one text: "%s" in it stands for the version.
        size_t at = format.find(L"%s");
        std::wstring text = at == std::wstring::npos ? format : format.replace(at, 2, number);
        version->SetWindowText(text.c_str());
    }
    bool teacher =
        center != nullptr && center->GetLoginLogic() != nullptr && center->GetLoginLogic()->GetRole() == 1;
    if (SOUI::SWindow* title = FindChildByName2<SOUI::SWindow>(L"textTitle")) {
        title->SetWindowText(
            SOUI::SApplication::ResolveText(teacher ? L"@string/about_title_teacher" : L"@string/about_title")
                .c_str());
    }
    if (SOUI::SWindow* desc = FindChildByName2<SOUI::SWindow>(L"textDesc")) {
        desc->SetWindowText(
            SOUI::SApplication::ResolveText(teacher ? L"@string/about_des_teacher" : L"@string/about_des")
                .c_str());
    }
    UpdateButtons();
    return 0;
}

// Button and tip are opposites: a version count above 0 shows the update button and hides the tip,
// anything else does the reverse.
void CAboutDlg::UpdateButtons() {
    SControlCenter* center = SControlCenter::GetInstance();
    CDataCenter* data = center != nullptr ? center->GetDataCenter() : nullptr;
    bool pending = data != nullptr && data->GetVersionCheck().count > 0;
    if (SOUI::SWindow* update = FindChildByName2<SOUI::SWindow>(L"btn_doUpdate")) {
        update->SetVisible(pending ? TRUE : FALSE, TRUE);
    }
    if (SOUI::SWindow* tip = FindChildByName2<SOUI::SWindow>(L"updateTip")) {
        tip->SetVisible(pending ? FALSE : TRUE, TRUE);
    }
}
