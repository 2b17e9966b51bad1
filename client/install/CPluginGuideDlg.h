// The short guide shown after the install dialog; "btn_ok" ends it with 2.
#pragma once

#include "SHostDialog.h"

class CPluginGuideDlg : public SOUI::SHostDialog {
public:
    CPluginGuideDlg();
    ~CPluginGuideDlg() override;

    void OnBtnOk();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_ok", OnBtnOk)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()
};
