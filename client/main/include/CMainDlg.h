// The main window ("LAYOUT:XML_MAINWND", title "KESTRIN_MAIN"). It registers
// itself as the current main window while it exists and ends its message
// loop when it closes; its log-out flag is 1 to show the login window again.
#pragma once

#include "SHostWnd.h"

class CMainDlg : public SOUI::SHostWnd {
public:
    CMainDlg();
    ~CMainDlg() override;

    int GetLogoutFlag() const { return m_logoutFlag; }

protected:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnClose();
    void OnDestroy();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnClose)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CMainDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_CLOSE(OnClose)
    MSG_WM_DESTROY(OnDestroy)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    int m_logoutFlag = 0;
};
