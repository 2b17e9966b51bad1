// The registry of the main client's open login or main window, through which
// the login logic and the REST answers address the current window. The slots
// are read from worker threads, so they are atomic.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

class CLoginDlg;
class CMainDlg;

class CUILogic {
public:
    CUILogic() = default;
    virtual ~CUILogic() = default;

    CUILogic(const CUILogic&) = delete;
    CUILogic& operator=(const CUILogic&) = delete;

    // Type 1 posts 1079 and type 2 posts 1087 to the main window.
    virtual void OnNotify(int type);
    virtual void OnReserved1() {}
    virtual void OnReserved2() {}

    void SetLoginWnd(CLoginDlg* wnd) { m_loginWnd = wnd; }
    void SetMainWnd(CMainDlg* wnd) { m_mainWnd = wnd; }
    CLoginDlg* GetLoginWnd() const { return m_loginWnd.load(); }
    CMainDlg* GetMainWnd() const { return m_mainWnd.load(); }

    // The login window's handle, else the main window's, else null.
    HWND GetCurrentWnd() const;
    // Tests: a plain window that stands for the login window where no login
    // window exists.
    void SetCurrentWndForTesting(HWND window) { m_testWnd = window; }
    // Sends 1062 with both texts to the current window; nothing without one.
    void ShowMessage(const std::wstring& text, const std::wstring& caption);

private:
    std::atomic<CLoginDlg*> m_loginWnd{nullptr};
    std::atomic<CMainDlg*> m_mainWnd{nullptr};
    std::atomic<HWND> m_testWnd{nullptr};
};
