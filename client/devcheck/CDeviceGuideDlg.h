// The guide the main window may show before a device check: "btn_docheck"
// ends it with 1 (go on to the check), "btn_close" with 2.
#pragma once

#include "SHostDialog.h"

class CDeviceGuideDlg : public SOUI::SHostDialog {
public:
    CDeviceGuideDlg();
    ~CDeviceGuideDlg() override;

    void OnBtnDoCheck() { EndDialog(1); }
    void OnBtnClose() { EndDialog(2); }

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_docheck", OnBtnDoCheck)
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CDeviceGuideDlg)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()
};
