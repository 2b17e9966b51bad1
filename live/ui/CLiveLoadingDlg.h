// The loading window (a busy mark and a text) that becomes an error window
// with an OK button; an error with a code closes the live window on OK.
#pragma once

#include "SHostWnd.h"

class CLiveLoadingDlg : public SOUI::SHostWnd {
public:
    CLiveLoadingDlg();

    void ShowLoading(const wchar_t* text);
    // buttonText may be null: the button keeps its text.
    void ShowError(const wchar_t* text, int code, const wchar_t* buttonText);
    void SetLiveWnd(HWND live) { m_liveWnd = live; }
    // While set, the live window changes nothing here.
    bool IsBlocking() const { return m_blocking != 0; }
    void SetBlocking(bool blocking) { m_blocking = blocking ? 1 : 0; }

protected:
    void OnOk();
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    BOOL OnInitDialog(HWND wndFocus, LPARAM lInitParam);

    EVENT_MAP_BEGIN()
    EVENT_NAME_COMMAND(L"buttonOk", OnOk)
    EVENT_MAP_END()

    BEGIN_MSG_MAP_EX(CLiveLoadingDlg)
    MSG_WM_CREATE(OnCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

private:
    int m_initialised = 0;
    int m_closeOnOk = 0;
    HWND m_liveWnd = nullptr;
    SOUI::SWindow* m_errorDes = nullptr;
    SOUI::SWindow* m_gifLoading = nullptr;
    SOUI::SWindow* m_buttonOk = nullptr;
    unsigned char m_blocking = 0;
};
