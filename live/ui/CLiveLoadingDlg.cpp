/*
 * Switches one window between a busy state and an error state by changing its text and swapping
 * the busy mark for the OK button. The code given to ShowError stays until the next ShowLoading or
 * ShowError, and OnOk reads it to choose between closing the live window and just hiding this one.
 */
#include "CLiveLoadingDlg.h"

CLiveLoadingDlg::CLiveLoadingDlg() : SOUI::SHostWnd(L"LAYOUT:XML_LIVELOADING") {}

int CLiveLoadingDlg::OnCreate(LPCREATESTRUCTW) {
    // Left unhandled so that the chained base class map still does its own work for this message.
    SetMsgHandled(FALSE);
    return 0;
}

BOOL CLiveLoadingDlg::OnInitDialog(HWND, LPARAM) {
    m_errorDes = FindChildByName(L"errorDes");
    m_gifLoading = FindChildByName(L"gifLoading");
    m_buttonOk = FindChildByName(L"buttonOk");
    m_initialised = 1;
    return 0;
}

void CLiveLoadingDlg::ShowLoading(const wchar_t* text) {
    m_closeOnOk = 0;
    if (m_errorDes != nullptr)
        m_errorDes->SetWindowText(text);
    if (m_gifLoading != nullptr)
        m_gifLoading->SetVisible(TRUE, TRUE);
    if (m_buttonOk != nullptr)
        m_buttonOk->SetVisible(FALSE, TRUE);
    ::SetForegroundWindow(m_hWnd);
}

void CLiveLoadingDlg::ShowError(const wchar_t* text, int code, const wchar_t* buttonText) {
    m_closeOnOk = code;
    if (m_errorDes != nullptr)
        m_errorDes->SetWindowText(text);
    if (m_gifLoading != nullptr)
        m_gifLoading->SetVisible(FALSE, TRUE);
    if (m_buttonOk != nullptr) {
        m_buttonOk->SetVisible(TRUE, TRUE);
        if (buttonText != nullptr) {
            m_buttonOk->SetWindowText(buttonText);
        }
    }
    ::SetForegroundWindow(m_hWnd);
}

void CLiveLoadingDlg::OnOk() {
    if (m_closeOnOk != 0) {
        // Posted rather than sent, so the closing runs from the message queue and not inside this
        // click handler.
        if (m_liveWnd != nullptr)
            ::PostMessageW(m_liveWnd, WM_CLOSE, 0, 0);
    } else {
        ShowWindow(SW_HIDE);
    }
    m_blocking = 0;
}
