// The about dialog (menu item 1): the client's version, the role's title and
// description, and the update button while a client update is pending.
// "btn_doUpdate" ends with 1 (the main window then runs the update),
// "btn_close" with 2.
#pragma once

#include "SHostDialog.h"

class CAboutDlg : public SOUI::SHostDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void UpdateButtons();
    void OnBtnUpdate() { EndDialog(1); }
    void OnBtnClose() { EndDialog(2); }

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_doUpdate", OnBtnUpdate)
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CAboutDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()
};
