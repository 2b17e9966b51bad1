// The student login window ("LAYOUT:XML_LOGIN", title "KESTRINLOGIN"). It
// takes the account and password, remembers the password when asked, logs in
// at once with a remembered one (the first window of the process only),
// performs a launch link's token login, shows the login logic's results and
// opens the password-reset page. It registers itself as the current login
// window while it exists and ends its message loop when it closes; its result
// is 0 after a login, -1 otherwise.
#pragma once

#include <set>
#include <string>

#include "SHostWnd.h"

namespace SOUI {
class SCheckBox;
class SRichEdit;
class SWindow;
}  // namespace SOUI

class PopupWebWnd3;

class CLoginDlg : public SOUI::SHostWnd {
public:
    CLoginDlg();
    ~CLoginDlg() override;

    int GetLoginResult() const { return m_loginResult; }
    int GetAutoLogin() const { return m_autoLogin; }
    // The password that a saved login left in the window, masked in the box.
    const std::wstring& GetRememberedPassword() const { return m_rememberedPwd; }

protected:
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);
    void OnClose();
    void OnDestroy();
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnSecretReady(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginSucceeded(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginFailed(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnQuitCodeNotice(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnReady(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnResetPageClosed(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnPageText(UINT uMsg, WPARAM wParam, LPARAM lParam);

    void OnLogin();
    void OnBtnClose();
    void OnBtnMin();
    void OnSavePwdClick();
    void OnSwitchOnline();
    void OnSwitchRole();
    void OnResetPassword();
    void OnAccountNotify(SOUI::EventArgs* pEvt);
    void OnPassNotify(SOUI::EventArgs* pEvt);
    void OnPassMenu(SOUI::EventArgs* pEvt);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"btn_switch_online", OnSwitchOnline)
    EVENT_NAME_COMMAND(L"btn_switch_role", OnSwitchRole)
    EVENT_NAME_COMMAND(L"btn_close", OnBtnClose)
    EVENT_NAME_COMMAND(L"btn_min", OnBtnMin)
    EVENT_NAME_COMMAND(L"btn_login", OnLogin)
    EVENT_NAME_COMMAND(L"chk_SavePwd", OnSavePwdClick)
    EVENT_NAME_COMMAND(L"lin_reset_pass", OnResetPassword)
    EVENT_NAME_HANDLER(L"editPass", SOUI::EVT_CTXMENU, OnPassMenu)
    EVENT_NAME_HANDLER(L"editAccount", SOUI::EVT_RE_NOTIFY, OnAccountNotify)
    EVENT_NAME_HANDLER(L"editPass", SOUI::EVT_RE_NOTIFY, OnPassNotify)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLoginDlg)
    MSG_WM_INITDIALOG(OnInitDialog)
    MSG_WM_CLOSE(OnClose)
    MESSAGE_HANDLER_EX(WM_KEYDOWN, OnKeyDown)
    MSG_WM_DESTROY(OnDestroy)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    MESSAGE_HANDLER_EX(1027, OnSecretReady)
    MESSAGE_HANDLER_EX(1028, OnLoginSucceeded)
    MESSAGE_HANDLER_EX(1030, OnLoginFailed)
    MESSAGE_HANDLER_EX(1091, OnQuitCodeNotice)
    MESSAGE_HANDLER_EX(1093, OnReady)
    MESSAGE_HANDLER_EX(1065, OnResetPageClosed)
    MESSAGE_HANDLER_EX(1064, OnPageText)
    MESSAGE_HANDLER_EX(1206, OnPageText)
    END_MSG_MAP()

private:
    void _LinkLogin();
    void FillSavedLogin();
    void ShowLogin(const struct CLoginRecord& record);
    void DoLogin(int role, const std::wstring& account, const std::wstring& password, int autoLogin,
                 int savePwd, const wchar_t* token);
    void ShowError(int code, const wchar_t* text);
    void _ShowPage(int page);
    void _HideErrors();
    std::wstring _AccountText() const;
    void _CloseAnimated();
    // Destroys and deletes the reset pages that are still open.
    void _DeleteResetPages();

    int m_initialised = 0;
    int m_autoLogin = 0;
    int m_loginResult = -1;
    // The attempt under way is the launch link's token login: its failure
    // forgets no saved login.
    bool m_linkAttempt = false;
    std::wstring m_rememberedPwd;
    SOUI::SWindow* m_resetLink = nullptr;
    SOUI::SRichEdit* m_editAccount = nullptr;
    SOUI::SRichEdit* m_editPass = nullptr;
    SOUI::SCheckBox* m_chkSavePwd = nullptr;
    std::set<WPARAM> m_ready;
    // Reset pages opened here and not closed yet; this window deletes them.
    std::set<PopupWebWnd3*> m_resetPages;
};
