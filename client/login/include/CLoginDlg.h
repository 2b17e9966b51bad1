// The student login window ("LAYOUT:XML_LOGIN", title "KESTRINLOGIN"). It
// registers itself as the current login window while it exists and ends its
// message loop when it closes; its result is 0 after a login, -1 otherwise.
#pragma once

#include "SHostWnd.h"

class CLoginDlg : public SOUI::SHostWnd {
public:
    CLoginDlg();
    ~CLoginDlg() override;

    int GetLoginResult() const { return m_loginResult; }

protected:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnClose();
    void OnDestroy();

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_close", OnClose)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLoginDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_CLOSE(OnClose)
    MSG_WM_DESTROY(OnDestroy)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    int m_loginResult = -1;
};
