#include "CUILogic.h"

#include "CLoginDlg.h"
#include "CMainDlg.h"

HWND CUILogic::GetCurrentWnd() const {
    if (CLoginDlg* login = m_loginWnd.load()) {
        return login->m_hWnd;
    }
    if (CMainDlg* main = m_mainWnd.load()) {
        return main->m_hWnd;
    }
    return m_testWnd.load();
}

void CUILogic::ShowMessage(const std::wstring& text, const std::wstring& caption) {
    HWND window = GetCurrentWnd();
    if (window != nullptr) {
        // 1062 carries addresses: only this process's windows take it.
        SendMessageW(window, 1062, reinterpret_cast<WPARAM>(text.c_str()),
                     reinterpret_cast<LPARAM>(caption.c_str()));
    }
}

void CUILogic::OnNotify(int type) {
    CMainDlg* main = m_mainWnd.load();
    if (main == nullptr) {
        return;
    }
    if (type == 1) {
        PostMessageW(main->m_hWnd, 1079, 0, 0);
    } else if (type == 2) {
        PostMessageW(main->m_hWnd, 1087, 0, 0);
    }
}
