// The question of an optional update: the offered version, "update now"
// (1) or "later" (2, also the close button).
#pragma once

#include "SHostDialog.h"

class CNewUpdateDlg : public SOUI::SHostDialog {
public:
    CNewUpdateDlg();
    ~CNewUpdateDlg() override;

    BOOL OnInitDialog(HWND hFocus, LPARAM lParam);
    void OnBtnUpdateNow();
    void OnBtnUpdateLater();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_updateNow", OnBtnUpdateNow)
    EVENT_NAME_COMMAND(L"btn_updateLater", OnBtnUpdateLater)
    EVENT_NAME_COMMAND(L"btn_close", OnBtnUpdateLater)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CNewUpdateDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()
};
