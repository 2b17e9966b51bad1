// The settings dialog (menu item 5): the switches "chk_webgl"
// ("webglCompatible") and "chk_dpi" ("liveDpiFlag") of the client
// configuration. "btn_ok" and "btn_cancel" both store the switches and end
// with 1; "btn_close" ends with 2 and stores nothing. NeedRestart tells
// whether a stored switch changed.
#pragma once

#include "SHostDialog.h"

namespace SOUI {
class SWindow;
}

class CSystemSettingDlg : public SOUI::SHostDialog {
public:
    CSystemSettingDlg();
    ~CSystemSettingDlg() override;

    int NeedRestart() const { return m_restart; }

protected:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnBtnClose() { EndDialog(2); }
    void ApplySettings();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    EVENT_NAME_COMMAND(L"btn_ok", ApplySettings)
    EVENT_NAME_COMMAND(L"btn_cancel", ApplySettings)
    CHAIN_EVENT_MAP(SOUI::SHostDialog)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CSystemSettingDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostDialog)
    END_MSG_MAP()

private:
    bool _ApplyWebgl();
    bool _ApplyDpi();

    int m_restart = 0;
    SOUI::SWindow* m_webgl = nullptr;
    SOUI::SWindow* m_dpi = nullptr;
};
